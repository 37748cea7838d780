#pragma once
// A Windows-style INI file: "[Section]" lines, "Key=Value" lines, WIN1252
// bytes, CR LF line ends (LF alone is read too). QSettings cannot stand in:
// it escapes names with blanks, reorders keys and rewrites the whole file.
//
// Look-ups ignore the case of section and key names. A write changes one
// line, or adds one, and keeps every other byte of the file; names keep the
// spelling they have in the file (new ones the spelling of the caller).
// Writes go to a temporary file in the same folder that then replaces the
// INI, so a crash never leaves half a file behind. A symbolic link in the
// INI's place is refused for reading and writing alike (ErroIni).
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <stdexcept>

namespace vek::ini {

// A file-system failure on the INI (cannot read, cannot write, a folder where
// the file should be) or a name or value that the format cannot hold.
class ErroIni : public std::runtime_error {
public:
    explicit ErroIni(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
};

class IniFile {
public:
    // Reads the file. A missing file reads as empty: the first write creates
    // it. Throws ErroIni when the file exists but cannot be read.
    explicit IniFile(const QString &caminho);

    const QString &caminho() const { return m_caminho; }

    // The value of the key in the section, without the blanks around it and
    // without one pair of surrounding quotes ("..." or '...'); empty when the
    // section or the key is absent. The first section and key of a name win.
    QString le(QStringView secao, QStringView chave) const;

    // Sets one key: changes its line in place, or adds the key at the end of
    // its section, or adds the section (after a blank line) at the end of the
    // file. The file is read again first, so a change made meanwhile by
    // another program is kept. Nothing is written when nothing changes.
    // Throws ErroIni when the file cannot be read or written, and for names
    // or values that would break the format (line breaks, "=" in a key, "]"
    // in a section name, empty names).
    void escreve(const QString &secao, const QString &chave, const QString &valor);

    // The bytes as last read or written.
    const QByteArray &conteudo() const { return m_bytes; }

private:
    void carrega();

    QString m_caminho;
    QByteArray m_bytes;
};

// Replaces the whole file at caminho by bytes through a temporary file in the
// same folder (the permissions of an existing file are kept). Throws ErroIni.
void gravaArquivo(const QString &caminho, const QByteArray &bytes);

} // namespace vek::ini
