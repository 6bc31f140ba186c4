#pragma once
// Chooses one existing folder, modal to its owner; empty text when the user
// cancels. The program uses the toolkit's folder dialog; tests hand in a fake.
// The path is the folder's own name (see FileName.h); a folder whose name the
// toolkit cannot tell apart from another's throws a Failure.
#include <QString>

class QWidget;

namespace kestrune {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    virtual QString pickFolder(QWidget *owner) = 0;
};

class DialogFolderPicker : public FolderPicker {
public:
    QString pickFolder(QWidget *owner) override;
};

} // namespace kestrune
