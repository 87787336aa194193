// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/modal_dialog.h"

#include <QDialog>

#include <utility>

namespace {
DialogDriver &driver()
{
    static DialogDriver installed;
    return installed;
}
} // namespace

int ExecModal(QDialog &dialog)
{
    if (driver())
        return driver()(dialog);
    return dialog.exec();
}

DialogDriver SetDialogDriver(DialogDriver next)
{
    return std::exchange(driver(), std::move(next));
}
