/*
 * Passes the dialog itself to its runner, which can change its fields.
 */
#include "toolkit/file_dialog.h"

bool FileDialog::Execute() {
    return m_runner.Run(*this);
}
