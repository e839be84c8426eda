// The program's dialog templates as compiled: every template's frame, font and caption,
// and every control's kind, ID, style, position and text, read from the resources the
// program carries (in Chinese (PRC), language 2052).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dialog_template.h"
#include "tests/support/monitor.h"

namespace t = velmo::templates;
namespace m = velmo::monitor;

// For each expected template the test loads the compiled one and compares it field by field;
// SCOPED_TRACE tags every failure with the template's ID.
TEST(Templates, AreCompiledAsTheProgramShowsThem) {
  for (const t::Expected& e : t::MonitorTemplates()) {
    SCOPED_TRACE("template " + std::to_string(e.id));
    t::Template got;
    // ASSERT_TRUE returns from the whole test, so a missing template stops the checks of every
    // template after it.
    ASSERT_TRUE(t::Load(e.id, got)) << "no extended template in language 2052";
    EXPECT_EQ(got.style, e.style);
    EXPECT_EQ(got.exStyle, e.exStyle);
    EXPECT_EQ(got.cx, e.cx);
    EXPECT_EQ(got.cy, e.cy);
    EXPECT_EQ(got.caption, e.caption);
    EXPECT_EQ(got.points, e.points);
    EXPECT_EQ(got.typeface, L"MS Shell Dlg");
    // Weight and charset are checked only for IDs at or above kStatusPage; lower IDs have only
    // their typeface checked.
    if (e.id >= static_cast<UINT>(m::kStatusPage)) {
      EXPECT_EQ(got.weight, FW_NORMAL);
      EXPECT_EQ(got.charset, DEFAULT_CHARSET);
    }
    EXPECT_EQ(got.controls, e.controls);
  }
}

TEST(Templates, StringIconAndManifestAreThere) {
  // String resources are stored in blocks of 16, in block id / 16 + 1; for example, string 100
  // lies in block 7.
  EXPECT_NE(::FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(m::kAboutString / 16 + 1), t::kChinesePrc),
            nullptr);
  wchar_t about[64] = {};
  ::LoadStringW(::GetModuleHandleW(nullptr), m::kAboutString, about, 64);
  EXPECT_STREQ(about, m::kAboutMenuText);
  EXPECT_NE(::FindResourceExW(nullptr, RT_GROUP_ICON, MAKEINTRESOURCEW(m::kIcon), t::kChinesePrc), nullptr);

  // Type 24 is RT_MANIFEST, and ID 1 is the manifest the loader reads for an executable.
  HRSRC manifest = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  // Resource bytes carry no terminator, so the length comes from SizeofResource.
  const std::string text(static_cast<const char*>(::LockResource(::LoadResource(nullptr, manifest))),
                         ::SizeofResource(nullptr, manifest));
  for (const char* needle : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\"", ">true</dpiAware>"}) {
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}
