#pragma once
// Replacing a small file so that a reader, a crash or a kill sees either the
// old contents or the new, never a mix, and no stray file is left to pile up.
//
// The new contents go into an unnamed file in the target's folder (O_TMPFILE),
// are synced, then linked in under one fixed hidden name and renamed over the
// target; the folder is synced after the rename. A process killed between the
// link and the rename leaves that one hidden name, which the next write
// removes. Where the file system has no unnamed files, the hidden name is
// created and written directly instead. A link is written through to its
// target; the old file's permissions are kept.
#include <QByteArray>
#include <string>

namespace kestrune {

// The hidden name used beside `target` (bytes): ".<name>.kestrune-new".
std::string atomicTempName(const std::string &target);

// Throws the errno of the step that failed; the old file then stays as it was.
// Returns normally only once the new contents and the rename are synced.
void replaceFileContents(const std::string &target, const QByteArray &bytes);

} // namespace kestrune
