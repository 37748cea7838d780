#pragma once
// Windows-1252 codec: the encoding of the database, the log, the INI file and
// the row checksum. Qt 6 has no codec for it, so it lives here.
#include <QByteArray>
#include <QString>

namespace vek::text {

// Characters with no 1252 form become '?'.
QByteArray paraWin1252(const QString &texto);
// The bytes the text takes in 1252: one per character (a surrogate pair is
// one character).
qsizetype tamanhoWin1252(const QString &texto);
// Writes the text's 1252 bytes at `destino`, which has room for
// tamanhoWin1252(texto); returns how many were written.
qsizetype escreveWin1252(const QString &texto, char *destino);
QString deWin1252(const QByteArray &bytes);
QString deWin1252(const char *dados, qsizetype tamanho);

} // namespace vek::text
