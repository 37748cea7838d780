/*
 * Reads and edits an INI file at byte level, so that whatever an edit does not touch stays exactly
 * as it was. The bytes are held in m_bytes; each call splits them again into Linha records, which
 * store offsets, and achaSecao and achaChave search those. le answers from memory, while escreve
 * reloads the file first, changes a copy and hands it to gravaArquivo. Failures to read or write
 * are thrown as ErroIni.
 */
#include "platform/inifile/IniFile.h"

#include "platform/text/Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace vek::ini {

namespace {

// Used for the lines added here; existing lines keep their own ending.
const QByteArray kFimDeLinha = QByteArrayLiteral("\r\n");

enum class Tipo { Branca, Secao, Chave, Outra };

// The offsets refer to the bytes that were parsed, so they hold until the first insertion or
// replacement. escreve makes a single edit per parse for this reason.
struct Linha {
    qsizetype inicio = 0;
    qsizetype fimConteudo = 0; // before CR LF / LF
    qsizetype fim = 0;         // after the line end
    Tipo tipo = Tipo::Outra;
    QString nome;              // section or key name, trimmed
    qsizetype igual = -1;      // byte offset of the first '=' of a key line
};

bool ehBranco(char c)
{
    return c == ' ' || c == '\t';
}

// For "Nome = x" with CR LF starting at byte 10, fim is 20, fimConteudo is 18 and igual is 15. The
// order of the tests matters: "[a=b]" is a section and ";a=b" a comment, though both contain an
// equals sign.
Linha classifica(const QByteArray &bytes, qsizetype inicio, qsizetype fim)
{
    Linha l;
    l.inicio = inicio;
    l.fim = fim;
    qsizetype fc = fim;
    if (fc > inicio && bytes.at(fc - 1) == '\n')
        --fc;
    if (fc > inicio && bytes.at(fc - 1) == '\r')
        --fc;
    l.fimConteudo = fc;

    const QString texto = text::deWin1252(bytes.constData() + inicio, fc - inicio);
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty()) {
        l.tipo = Tipo::Branca;
    } else if (limpo.startsWith(u'[')) {
        l.tipo = Tipo::Secao;
        const qsizetype fecha = limpo.indexOf(u']');
        // Without a closing bracket the rest of the line is the name; text after the bracket is
        // ignored.
        l.nome = limpo.mid(1, fecha < 0 ? -1 : fecha - 1).trimmed();
    } else if (limpo.startsWith(u';')) {
        l.tipo = Tipo::Outra; // comment
    } else if (const qsizetype igual = texto.indexOf(u'='); igual >= 0) {
        l.tipo = Tipo::Chave;
        l.nome = texto.left(igual).trimmed();
        l.igual = inicio + igual; // one byte per character in WIN1252
    }
    return l;
}

std::vector<Linha> linhasDe(const QByteArray &bytes)
{
    std::vector<Linha> linhas;
    qsizetype inicio = 0;
    while (inicio < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', inicio);
        // A last line without LF ends at the end of the buffer, which leaves its fim equal to
        // fimConteudo unless it ends in CR. escreve uses that equality to detect a missing line
        // end.
        const qsizetype fim = nl < 0 ? bytes.size() : nl + 1;
        linhas.push_back(classifica(bytes, inicio, fim));
        inicio = fim;
    }
    return linhas;
}

bool mesmoNome(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first section of that name: its header line and the lines after it,
// up to (not including) the next header.
struct Intervalo {
    std::size_t cabecalho;
    std::size_t fim;
};

// le and escreve both search through here, so with repeated sections they agree on the first; a
// key found only in a later one counts as absent.
std::optional<Intervalo> achaSecao(const std::vector<Linha> &linhas, QStringView secao)
{
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (linhas[i].tipo != Tipo::Secao || !mesmoNome(linhas[i].nome, secao))
            continue;
        std::size_t fim = i + 1;
        while (fim < linhas.size() && linhas[fim].tipo != Tipo::Secao)
            ++fim;
        return Intervalo{i, fim};
    }
    return std::nullopt;
}

// Among repeated keys the first one wins, for reading and for writing.
std::optional<std::size_t> achaChave(const std::vector<Linha> &linhas, Intervalo secao,
                                     QStringView chave)
{
    for (std::size_t i = secao.cabecalho + 1; i < secao.fim; ++i) {
        if (linhas[i].tipo == Tipo::Chave && mesmoNome(linhas[i].nome, chave))
            return i;
    }
    return std::nullopt;
}

bool temQuebra(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// Refuses names and values that would read back as something else: a line break would start
// another line, "]" would end the section name, "=" would end the key, and a leading "[" or ";"
// would change the kind of line. A key "a=b", for example, would be read as key "a".
void confereNomes(const QString &caminho, const QString &secao, const QString &chave,
                  const QString &valor)
{
    const QString sec = secao.trimmed();
    const QString ch = chave.trimmed();
    const bool valido = !sec.isEmpty() && !temQuebra(secao) && !secao.contains(u']')
        && !ch.isEmpty() && !temQuebra(chave) && !chave.contains(u'=')
        && !ch.startsWith(u'[') && !ch.startsWith(u';') && !temQuebra(valor);
    if (!valido)
        throw ErroIni(QStringLiteral("Não foi possível gravar a chave \"%1\" da seção \"%2\" no "
                                     "arquivo %3: nome ou valor inválido.")
                          .arg(chave, secao, caminho));
}

} // namespace

IniFile::IniFile(const QString &caminho)
    : m_caminho(caminho)
{
    carrega();
}

// A missing file counts as empty, not as an error. m_bytes is replaced only after a complete read,
// so a failure leaves the earlier contents in place.
void IniFile::carrega()
{
    const QFileInfo info(m_caminho);
    // exists() follows links and is false for a broken one; without the second test such a link
    // would pass as a missing file.
    if (!info.exists() && !info.isSymLink()) {
        m_bytes.clear();
        return;
    }
    const auto falha = [this](const QString &motivo) {
        return ErroIni(QStringLiteral("Não foi possível ler o arquivo %1 (%2).").arg(m_caminho, motivo));
    };
    // A link would let whoever planted it choose the settings and receive
    // their writes: refused, broken or not.
    if (info.isSymLink())
        throw falha(QStringLiteral("é um link simbólico; ponha o arquivo em si no lugar dele"));
    if (info.isDir())
        throw falha(QStringLiteral("é uma pasta"));
    // A FIFO or a device would hold the read (and the start) for ever.
    if (!info.isFile())
        throw falha(info.exists() ? QStringLiteral("não é um arquivo comum") : QStringLiteral("link sem destino"));
    QFile arquivo(m_caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw falha(arquivo.errorString());
    QByteArray bytes = arquivo.readAll();
    // readAll has no error result of its own, so a read that broke off midway shows up only here.
    if (arquivo.error() != QFileDevice::NoError)
        throw falha(arquivo.errorString());
    m_bytes = std::move(bytes);
}

// A missing section or key gives an empty string, not an error. Changes made on disk since the
// last load are not seen.
QString IniFile::le(QStringView secao, QStringView chave) const
{
    const std::vector<Linha> linhas = linhasDe(m_bytes);
    const auto sec = achaSecao(linhas, secao.trimmed());
    if (!sec)
        return {};
    const auto i = achaChave(linhas, *sec, chave.trimmed());
    if (!i)
        return {};
    const Linha &l = linhas[*i];
    QString valor = text::deWin1252(m_bytes.constData() + l.igual + 1, l.fimConteudo - l.igual - 1)
                        .trimmed();
    // Removes one pair of equal quotes, after trimming, so spaces inside them survive. The length
    // test stops a lone quote from matching itself.
    if (valor.size() >= 2 && valor.front() == valor.back()
        && (valor.front() == u'"' || valor.front() == u'\'')) {
        valor = valor.mid(1, valor.size() - 2);
    }
    return valor;
}

void IniFile::escreve(const QString &secao, const QString &chave, const QString &valor)
{
    confereNomes(m_caminho, secao, chave, valor);
    // Reloads so that the edit starts from what is on disk now, keeping changes made there since
    // the object was created.
    carrega();

    const QByteArray valorBytes = text::paraWin1252(valor);
    QByteArray novo = m_bytes;
    const std::vector<Linha> linhas = linhasDe(m_bytes);

    if (const auto sec = achaSecao(linhas, secao.trimmed())) {
        if (const auto i = achaChave(linhas, *sec, chave.trimmed())) {
            // Same line, same key spelling: only the value changes.
            const Linha &l = linhas[*i];
            // Drops the blanks before the equals sign but keeps the indentation: "  Nome = velho"
            // becomes "  Nome=novo". The replacement stops at fimConteudo, so the line end is
            // untouched.
            qsizetype fimNome = l.igual;
            while (fimNome > l.inicio && ehBranco(novo.at(fimNome - 1)))
                --fimNome;
            const QByteArray linha = novo.mid(l.inicio, fimNome - l.inicio) + '=' + valorBytes;
            novo.replace(l.inicio, l.fimConteudo - l.inicio, linha);
        } else {
            // After the section's last non-blank line, so that the blank
            // lines before the next section stay where they are.
            std::size_t ultima = sec->cabecalho;
            for (std::size_t j = sec->cabecalho + 1; j < sec->fim; ++j) {
                if (linhas[j].tipo != Tipo::Branca)
                    ultima = j;
            }
            const Linha &l = linhas[ultima];
            QByteArray insercao;
            // Without this break the new key would be glued to the end of that line.
            if (l.fim == l.fimConteudo) // last line of the file, unterminated
                insercao += kFimDeLinha;
            insercao += text::paraWin1252(chave) + '=' + valorBytes + kFimDeLinha;
            novo.insert(l.fim, insercao);
        }
    } else {
        // Closes an unterminated last line, then adds a blank one as separator unless the file
        // already ends in one: "a=1" is followed by two line ends before the new header. An empty
        // file gets neither.
        if (!linhas.empty()) {
            const Linha &l = linhas.back();
            if (l.fim == l.fimConteudo)
                novo += kFimDeLinha;
            if (l.tipo != Tipo::Branca)
                novo += kFimDeLinha;
        }
        novo += '[' + text::paraWin1252(secao) + ']' + kFimDeLinha;
        novo += text::paraWin1252(chave) + '=' + valorBytes + kFimDeLinha;
    }

    // Writing the value already present leaves the file alone. m_bytes is updated after
    // gravaArquivo returns, so a failed write does not leave memory ahead of the disk.
    if (novo != m_bytes) {
        gravaArquivo(m_caminho, novo);
        m_bytes = novo;
    }
}

// QSaveFile writes to a temporary file and puts it in place of the old one at commit. An exception
// before that discards the temporary, and the previous file remains whole.
void gravaArquivo(const QString &caminho, const QByteArray &bytes)
{
    const auto falha = [&caminho](const QString &motivo) {
        return ErroIni(QStringLiteral("Não foi possível gravar o arquivo %1 (%2).").arg(caminho, motivo));
    };
    // QSaveFile would write to a link's target.
    if (QFileInfo(caminho).isSymLink())
        throw falha(QStringLiteral("é um link simbólico; ponha o arquivo em si no lugar dele"));
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        throw falha(arquivo.errorString());
    // A partial write counts as a failure too, so a truncated file is not committed.
    if (arquivo.write(bytes) != bytes.size())
        throw falha(arquivo.errorString());
    if (!arquivo.commit())
        throw falha(arquivo.errorString());
}

} // namespace vek::ini
