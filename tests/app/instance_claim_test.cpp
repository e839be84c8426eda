// The name of the claim on a program file.
#include <gtest/gtest.h>

#include "app/instance_claim.h"

TEST(InstanceClaim, OneNamePerProgramFile) {
  const std::wstring name = velmo::ProgramClaimName(L"C:\\Program Files\\Velmo\\VelmoPrinterStatusMonitor.exe");
  EXPECT_EQ(name.rfind(L"Local\\VelmoPrinterStatusMonitor.", 0), 0u) << "in the session's namespace";
  EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos) << "no backslash after the namespace";
  EXPECT_LT(name.size(), static_cast<std::size_t>(MAX_PATH));
  // The file system does not tell letter case apart; neither does the claim.
  EXPECT_EQ(velmo::ProgramClaimName(L"c:\\program files\\VELMO\\velmoprinterstatusmonitor.EXE"), name);
  EXPECT_NE(velmo::ProgramClaimName(L"C:\\Program Files\\Velmo2\\VelmoPrinterStatusMonitor.exe"), name);
  EXPECT_NE(velmo::ProgramClaimName(L"D:\\Program Files\\Velmo\\VelmoPrinterStatusMonitor.exe"), name);
  EXPECT_NE(velmo::ProgramClaimName(std::wstring(L"C:\\") + std::wstring(40000, L'a') + L"\\x.exe"), name);
}
