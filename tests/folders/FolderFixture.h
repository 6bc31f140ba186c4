#pragma once
// Folder fixtures made on disk by the tests, and a model checker.
#include "support/TempDir.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QStringList>
#include <memory>

namespace kestrune::test {

// Makes every folder (relative to `dir`), and an empty file for each "name*".
void makeTree(const TempDir &dir, const QStringList &entries);

inline std::unique_ptr<QAbstractItemModelTester> checkModel(QAbstractItemModel *model)
{
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

// Drops the root user's right to read any file, for the life of the object,
// so that a folder without read permission is really unreadable. False from
// active() when the process cannot give it up (or never had it).
class WithoutFileRights {
public:
    WithoutFileRights();
    ~WithoutFileRights();
    bool dropped() const { return dropped_; }

private:
    bool dropped_ = false;
    unsigned saved_[2] = {0, 0};
};

} // namespace kestrune::test
