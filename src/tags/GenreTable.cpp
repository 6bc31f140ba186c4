/*
 * Maps genre bytes to the names of one fixed table of 152 rows and back again. Rows 0 to 147 hold
 * numbers 0 to 147, and rows 148 to 151 hold numbers 251 to 254, so both directions shift the high
 * block by kLowRows - kFirstHighNumber. The table and the fallback name are function-local
 * statics. They are built on first use and shared by every caller, so the references handed out
 * stay valid for the rest of the program.
 */
#include "tags/GenreTable.h"

namespace kestrune {
namespace {

// Numbers 0 to 147, then 251 to 254.
constexpr int kFirstHighNumber = 251;
// This is both the count of low rows and the first row of the high block: row 148 holds number
// 251.
constexpr int kLowRows = 148;

// The name for numbers with no row. It is not in the table, so GenreNumber turns it into 12: a tag
// read with an unknown byte and written back gets 12.
const QString &unknownGenre()
{
    static const QString name = QStringLiteral("不明");
    return name;
}

} // namespace

// The row order is the encoding. Inserting or moving a name shifts every number after it, and
// GenreName assumes exactly 152 rows: number 254 reads row 148 + 3 = 151.
const QStringList &GenreNames()
{
    static const QStringList names = {
        QStringLiteral("ブルース"), QStringLiteral("クラシックロック"), QStringLiteral("カントリー"), QStringLiteral("ダンス"), QStringLiteral("ディスコ"),
        QStringLiteral("ファンク"), QStringLiteral("グランジ"), QStringLiteral("ヒップホップ"), QStringLiteral("ジャズ"), QStringLiteral("メタル"),
        QStringLiteral("ニューエイジ"), QStringLiteral("オールディーズ"), QStringLiteral("その他"), QStringLiteral("ポップス"), QStringLiteral("R&B"),
        QStringLiteral("ラップ"), QStringLiteral("レゲエ"), QStringLiteral("ロック"), QStringLiteral("テクノ"), QStringLiteral("インダストリアル"),
        QStringLiteral("オルタナティヴ"), QStringLiteral("スカ"), QStringLiteral("デスメタル"), QStringLiteral("プランクス"), QStringLiteral("サウンドトラック"),
        QStringLiteral("ユーロテクノ"), QStringLiteral("アンビエント"), QStringLiteral("トリップホップ"), QStringLiteral("ヴォーカル"), QStringLiteral("ジャズ+ファンク"),
        QStringLiteral("フュージョン"), QStringLiteral("トランス"), QStringLiteral("クラシカル"), QStringLiteral("インストゥルメンタル"), QStringLiteral("アシッド"),
        QStringLiteral("ハウス"), QStringLiteral("ゲーム"), QStringLiteral("サウンドクリップ"), QStringLiteral("ゴスペル"), QStringLiteral("ノイズ"),
        QStringLiteral("アルタナロック"), QStringLiteral("ベース"), QStringLiteral("ソウル"), QStringLiteral("パンク"), QStringLiteral("スペース"),
        QStringLiteral("メディテイティブ"), QStringLiteral("インストポップ"), QStringLiteral("インストロック"), QStringLiteral("エスニック"), QStringLiteral("ゴシック"),
        QStringLiteral("ダークウェイブ"), QStringLiteral("テクノ・インダストリアル"), QStringLiteral("エレクトロニック"), QStringLiteral("ポップ・フォーク"), QStringLiteral("ユーロダンス"),
        QStringLiteral("ドリーム"), QStringLiteral("サザンロック"), QStringLiteral("コメディ"), QStringLiteral("カルト"), QStringLiteral("ガングスタ"),
        QStringLiteral("トップ40"), QStringLiteral("クリスチャンラップ"), QStringLiteral("ジャングル"), QStringLiteral("ネイティブアメリカン"), QStringLiteral("ユーロダンス"),
        QStringLiteral("カバレット"), QStringLiteral("ニューウェイブ"), QStringLiteral("サイケデリック"), QStringLiteral("レイブ"), QStringLiteral("ショートゥーン"),
        QStringLiteral("トレーラー"), QStringLiteral("ローファイ"), QStringLiteral("トライバル"), QStringLiteral("アシッドパンク"), QStringLiteral("アシッドジャズ"),
        QStringLiteral("ポルカ"), QStringLiteral("レトロ"), QStringLiteral("ミュージカル"), QStringLiteral("ロックンロール"), QStringLiteral("ハードロック"),
        QStringLiteral("フォーク"), QStringLiteral("フォーク/ロック"), QStringLiteral("ナショナルフォーク"), QStringLiteral("スウィング"), QStringLiteral("ファーストフュージョン"),
        QStringLiteral("Bedob"), QStringLiteral("ラテン"), QStringLiteral("リバイバル"), QStringLiteral("ケルティック"), QStringLiteral("ブルーグラス"),
        QStringLiteral("アバンギャルド"), QStringLiteral("ゴシックロック"), QStringLiteral("プログレッシブロック"), QStringLiteral("サイケデリックロック"), QStringLiteral("シンフォニックロック"),
        QStringLiteral("スローロック"), QStringLiteral("ビックバンド"), QStringLiteral("コーラス"), QStringLiteral("イージーリスニング"), QStringLiteral("アコースティック"),
        QStringLiteral("ユーモア"), QStringLiteral("スピーチシャンソン"), QStringLiteral("シャンソン"), QStringLiteral("オペラ"), QStringLiteral("チャンバーミュージック"),
        QStringLiteral("ソナタ"), QStringLiteral("シンフォニー"), QStringLiteral("ブーティベース"), QStringLiteral("プリムス"), QStringLiteral("ポルノグルーブ"),
        QStringLiteral("サタイアー"), QStringLiteral("スロージャム"), QStringLiteral("クラブ"), QStringLiteral("タンゴ"), QStringLiteral("サンバ"),
        QStringLiteral("フォークロア"), QStringLiteral("バラード"), QStringLiteral("パワーバラード"), QStringLiteral("リズミックソウル"), QStringLiteral("フリースタイル"),
        QStringLiteral("デュエット"), QStringLiteral("パンクロック"), QStringLiteral("ドラムソロ"), QStringLiteral("アカペラ"), QStringLiteral("ユーロハウス"),
        QStringLiteral("ダンスホール"), QStringLiteral("ゴア"), QStringLiteral("ドラム＆ベース"), QStringLiteral("クラブハウス"), QStringLiteral("ハードコア"),
        QStringLiteral("テラー"), QStringLiteral("インディー"), QStringLiteral("ブリットポップ"), QStringLiteral("Negerパンク"), QStringLiteral("Polskパンク"),
        QStringLiteral("ビート"), QStringLiteral("クリスチャンガングスタラップ"), QStringLiteral("ヘビーメタル"), QStringLiteral("ブラックメタル"), QStringLiteral("クロスオーバー"),
        QStringLiteral("コンテンポラリークリスチャン"), QStringLiteral("クリスチャンロック"), QStringLiteral("メレンガイ"), QStringLiteral("サルサ"), QStringLiteral("スラッシュメタル"),
        QStringLiteral("アニメ"), QStringLiteral("Ｊポップ"), QStringLiteral("シンスポップ"), QStringLiteral("声優"), QStringLiteral("テクノアンビーント"),
        QStringLiteral("萌え萌え"), QStringLiteral("特撮"),
    };
    return names;
}

// Some traces: 3 reads row 3; 253 reads row 148 + 253 - 251 = 150; 255 reads the fixed row 145, so
// 255 and 145 show the same name; -1, 148 to 250, and anything above 255 get the fallback.
QString GenreName(std::int16_t number)
{
    const QStringList &names = GenreNames();
    if (number >= 0 && number < kLowRows)
        return names.at(number);
    if (number >= kFirstHighNumber && number <= 254)
        return names.at(kLowRows + number - kFirstHighNumber);
    if (number == 255)
        return names.at(145);
    return unknownGenre();
}

// This is a linear, exact, case-sensitive scan, and the first match wins. A name on two rows
// therefore always yields the lower number, and row 145's name gives 145, never 255. A high row
// converts back as 251 + (row - 148), so row 150 gives 253. An empty name matches no row.
std::int16_t GenreNumber(const QString &name)
{
    const QStringList &names = GenreNames();
    for (qsizetype row = 0; row < names.size(); ++row) {
        if (names.at(row) == name)
            return std::int16_t(row < kLowRows ? row : kFirstHighNumber + (row - kLowRows));
    }
    return 12; // "その他"
}

} // namespace kestrune
