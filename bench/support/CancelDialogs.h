#pragma once
// Real message boxes, but modal dialogs (the Info dialog) are cancelled
// without a loop.

#include "app/UserDialogs.h"

#include <QDialog>

class TCancelDialogs : public TQtUserDialogs {
public:
    int RunDialog(QDialog&) override { return QDialog::Rejected; }
};
