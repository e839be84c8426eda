// The whole program, driven from outside: on a printer whose system group lists 40
// parameters the system page shows the first 30; on a damaged printer whose rows span
// 65,536 named values, no value text is asked.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_testing.h"
#include "tests/support/ui_driver.h"

namespace drv = velmo::driver;
using velmo::sim::SimFixture;

TEST(ProgramRows, AGroupOfFortyParametersShowsThirtyRows) {
  auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/forty-params.json");
  drv::Program program;
  ASSERT_TRUE(program.Start(drv::ExeFolder() + L"\\VelmoPrinterStatusMonitor.exe", drv::ExeFolder()));
  HWND main = drv::WaitTopWindow(program.pid(), L"Velmo打印机助手V1.1");
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  HWND tab = drv::FindControl(main, 1000);
  ASSERT_TRUE(drv::SelectTab(tab, 1));
  HWND page = drv::TabPage(main, 1000, 1);
  ASSERT_TRUE(drv::IsShown(page));

  std::vector<std::wstring> labels;
  for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == 0xFFFF) labels.push_back(drv::Text(c));
  }
  ASSERT_EQ(labels.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(labels[i], L"系统参数" + std::to_wstring(i + 1) + L":");
    EXPECT_NE(::GetDlgItem(page, 0x1101 + i), nullptr) << i;
  }
  EXPECT_EQ(::GetDlgItem(page, 0x1101 + 30), nullptr);
  HWND first = ::GetDlgItem(page, 0x1101);
  EXPECT_EQ(drv::ComboItems(first), (std::vector<std::wstring>{L"关闭", L"打开"}));
  EXPECT_EQ(drv::ComboSelection(first), 0);
  HWND last = ::GetDlgItem(page, 0x1101 + 29);  // 0..9, not set: the default 9
  EXPECT_EQ(drv::ComboItems(last).size(), 10u);
  EXPECT_EQ(drv::ComboSelection(last), 9);

  // The system page asked labels 0 to 29 and no further one; the other two pages one each.
  std::vector<int> labelsAsked;
  for (const auto& entry : sim.Exchanges()) {
    if (entry.bytes.size() == 3 && entry.bytes[0] == 0x17 && entry.bytes[1] == 0x03) labelsAsked.push_back(entry.bytes[2]);
  }
  std::vector<int> expected;
  for (int i = 0; i < 30; ++i) expected.push_back(i);
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(labelsAsked, expected);

  drv::PostClose(main);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(drv::kWaitMs, &code));
  EXPECT_EQ(code, 0u);
}

// A damaged printer whose every row, 30 on each page, names 65,536 values: the program asks
// for none of those names. The window opens after 15 transactions for the tables, the status
// and the groups' lists, and 90 labels; every row keeps its label beside an empty, disabled
// box.
TEST(ProgramRows, RowsOverWideRangesOnEveryPageReadNoValueText) {
  auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/damaged-wide-ranges.json");
  drv::Program program;
  ASSERT_TRUE(program.Start(drv::ExeFolder() + L"\\VelmoPrinterStatusMonitor.exe", drv::ExeFolder()));
  HWND main = drv::WaitTopWindow(program.pid(), L"Velmo打印机助手V1.1");
  ASSERT_NE(main, nullptr) << "the main window did not appear";

  // The load has run by the time the window shows.
  int transactions = 0;
  for (const auto& entry : sim.Log()) transactions += entry.call == "Load";
  EXPECT_EQ(transactions, 105);
  for (const auto& entry : sim.Exchanges()) {
    EXPECT_FALSE(entry.bytes.size() == 3 && entry.bytes[0] == 0x17 && entry.bytes[1] == 0x01) << entry.line;
  }

  const wchar_t* prefixes[] = {L"系统", L"仿真", L"纵向"};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    HWND page = drv::TabPage(main, 1000, k);
    ASSERT_NE(page, nullptr);
    int labels = 0;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      if (::GetDlgCtrlID(c) != 0xFFFF) continue;
      EXPECT_EQ(drv::Text(c), prefixes[k - 1] + std::to_wstring(labels + 1) + L":");
      ++labels;
    }
    EXPECT_EQ(labels, 30);
    for (int i = 0; i < 30; ++i) {
      HWND box = ::GetDlgItem(page, 0x1101 + i);
      ASSERT_NE(box, nullptr) << i;
      EXPECT_TRUE(drv::ComboItems(box).empty()) << i;
      EXPECT_EQ(drv::ComboSelection(box), -1) << i;
      EXPECT_FALSE(drv::IsEnabled(box)) << i;
    }
  }

  drv::PostClose(main);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(drv::kWaitMs, &code));
  EXPECT_EQ(code, 0u);
}
