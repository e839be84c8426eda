#include "pages/QuorvinePrinterColAdj.h"

#include <algorithm>
#include <array>

#include "pages/resource.h"
#include "core/texts.h"
#include "link/commands.h"
#include "printerdata/session.h"
#include "ui/wide.h"

QuorvinePrinterColAdj::QuorvinePrinterColAdj() : ParamPage(IDD_COLADJ_PAGE, 2) {}

UI_BEGIN_MESSAGE_MAP(QuorvinePrinterColAdj, ParamPage)
  UI_ON_BN_CLICKED(IDC_BTN_TEST_PRINT, OnBnClickedTestPrint)
UI_END_MESSAGE_MAP()

void QuorvinePrinterColAdj::OnBnClickedTestPrint() {
  if (::MessageBoxW(GetSafeHwnd(), ui::Wide(velmo::texts::kTestPrintConfirm).c_str(),
                    ui::Wide(velmo::texts::kTestPrintCaption).c_str(), MB_YESNO) != IDYES) {
    return;
  }
  if ((velmo::LinkState & velmo::LINK_PRESENT) == 0) return;

  // The command leads the block; the bytes after it carry nothing and are zero.
  std::array<uint8_t, velmo::kTestPageBlockLength> block{};
  const velmo::ControlCommand command = velmo::EncodeControl(velmo::CommandId::CMD_PRINT_TEST_PAGE);
  std::copy(command.begin(), command.end(), block.begin());
  // The printer answers nothing; a missing component has shown its message by now.
  velmo::ThePort().Control(block.data(), static_cast<uint32_t>(block.size()));
}
