#pragma once
// The picture the desktop's media controls show for the playing file: its
// embedded picture, written once into the cache folder under a name made
// from a hash of its bytes, or else a cover image lying beside the file
// (cover.jpg, cover.png, folder.jpg, front.jpg, letter case ignored). Paths
// are built from the bytes of the file's path only.
#include <QByteArray>
#include <QString>

#include <string>

namespace kestrune {

// $XDG_CACHE_HOME/kestrune (~/.cache/kestrune when it is not set).
QString artCacheFolder();

// A file URL of the picture, empty when there is none. Only bytes that are a
// JPEG, PNG, GIF, WebP or BMP picture are written; a failed write falls back
// to the folder's cover.
QString coverArtUrl(const std::string &filePathBytes, const QByteArray &embedded, const QString &cacheFolder);

// The URL of a local file from its path's bytes, every byte kept as it is.
QString fileUrlOf(const std::string &pathBytes);

} // namespace kestrune
