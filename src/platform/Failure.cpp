/*
 * Builds the program's own failures, each with the source "Kestrune", a fixed number and a fixed
 * Japanese description; fromErrno instead takes errno's number and the C library's text for it,
 * decoded from the locale's encoding. Two numbers are shared: 53 by fileNotFound and
 * noFileManager, 5 by invalidCall and noTray, so only the description tells those apart.
 */
#include "platform/Failure.h"

#include <cstring>

namespace kestrune {
namespace {
const QString kProgram = QStringLiteral("Kestrune");
}

Failure Failure::fromErrno(int err) { return Failure(kProgram, err, QString::fromLocal8Bit(std::strerror(err))); }
Failure Failure::overflow() { return Failure(kProgram, 6, QStringLiteral("オーバーフローしました。")); }
Failure Failure::outOfRange() { return Failure(kProgram, 9, QStringLiteral("インデックスが有効範囲にありません。")); }
Failure Failure::invalidValue() { return Failure(kProgram, 380, QStringLiteral("プロパティの値が不正です。")); }
Failure Failure::fileNotFound() { return Failure(kProgram, 53, QStringLiteral("ファイルが見つかりません。")); }
Failure Failure::invalidCall() { return Failure(kProgram, 5, QStringLiteral("プロシージャの呼び出し、または引数が不正です。")); }

Failure Failure::objectNotSet() { return Failure(kProgram, 91, QStringLiteral("オブジェクト変数または With ブロック変数が設定されていません。")); }
Failure Failure::noFileManager()
{
    return Failure(kProgram, 53, QStringLiteral("フォルダを開くファイルマネージャーを起動できません。"));
}

Failure Failure::noTray()
{
    return Failure(kProgram, 5, QStringLiteral("通知領域（タスクトレイ）がないため、ウィンドウを隠せません。"));
}

} // namespace kestrune
