#pragma once
// A folder picker that answers from a queue: each call takes the next answer;
// empty text is a cancel. Counts the calls.
#include "common/ui/FolderPicker.h"

#include <QStringList>

namespace kestrune::test {

class FakeFolderPicker : public FolderPicker {
public:
    QString pickFolder(QWidget *) override
    {
        ++calls;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    int calls = 0;
};

} // namespace kestrune::test
