/*
 * Sets up a line edit that masks its text from construction.
 */
#include "widgets/platform/password_edit.h"

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
}
