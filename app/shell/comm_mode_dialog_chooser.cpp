/*
 * Shows the comm-mode dialog modally and returns whatever iCommMode_ holds once it closes.
 */
#include "comm_mode_dialog_chooser.h"

#include "frm_comm_dialog.h"

namespace zel {

CommMode CommModeDialogChooser::chooseCommMode()
{
    frmCommDialog dialog(iCommMode_, editing_, setScanButtonEnabled_, parent_);
    dialog.exec();
    return iCommMode_;
}

} // namespace zel
