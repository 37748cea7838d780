/*
 * Checks the program's shared functions against fixed inputs and expected results: text cleaning,
 * masks, check digits, validation, typing filters, URLs, files, catalog lookups, a digest and a
 * scrambler. The helpers at the top build a zip archive byte by byte, type keys into an edit and
 * answer HTTP on the loopback address, so expected results rest on known bytes and replies. Where
 * a slot has a partner ending in _data, that partner fills a table and the slot runs once for each
 * row. The class holds no fields, so slots share only program-wide state. A slot that installs the
 * log or the main data module takes it out again at its end, and a later slot relies on no module
 * being set.
 */
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "core/ui/VEKFiltrosDigitacao.h"
#include "core/ui/VEKSelecionaArquivo.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/dialogs/Dialogos.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vek;
using namespace Qt::StringLiterals;

// Lets TipoDigitacao be a column type for addColumn and QFETCH. The macro specializes a Qt
// template, so it has to stay at global scope, outside the namespaces.
Q_DECLARE_METATYPE(TipoDigitacao)

namespace {

// Creates missing parent folders first, so tests can name nested paths directly, and replaces a
// file that already exists. A short write counts as failure, hence the comparison with
// dados.size().
bool gravaArquivo(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Tests that
// expect a difference should therefore check the size too.
QByteArray leArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- A zip archive written by hand (one stored entry), so the check is
// tried on exact bytes; `unzip -t` confirms the archive where it exists.

quint32 crc32(const QByteArray &dados)
{
    // CRC-32 starts with all bits set and is inverted at the end. Leaving out either step gives a
    // checksum that unzip rejects.
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : dados) {
        crc ^= quint8(ch);
        // One turn per bit, lowest bit first. The term 0u - (crc & 1u) is all ones when the low
        // bit is set and zero otherwise, so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip fields are stored low byte first whatever the machine's byte order. Each wider writer is
// built from the next narrower one: le32 of 0x04034B50 gives 50 4B 03 04, which begins with the
// letters PK.
void le16(QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
void le32(QByteArray &b, quint32 v) { le16(b, quint16(v & 0xFFFF)); le16(b, quint16(v >> 16)); }
// The cast to quint32 drops the high half, which the second call then writes after the low one.
void le64(QByteArray &b, quint64 v) { le32(b, quint32(v)); le32(b, quint32(v >> 32)); }

// Layout of the plain archive: local header 30 bytes, name 8, data 14, so the directory starts at
// 52. The directory entry takes 46 + 8 = 54 bytes and ends at 106, and the end record adds 22, for
// 128 bytes in all. With zip64 two more records sit between the directory and the end record; a
// comment, if given, comes last.
QByteArray criaZip(bool zip64 = false, const QByteArray &comentario = {})
{
    const QByteArray nome = "nota.xml", dados = "<nota>1</nota>";
    QByteArray z;
    // Compression method 0 means stored, so the data goes in raw and the two size fields that
    // follow hold the same number.
    le32(z, 0x04034B50); le16(z, 20); le16(z, 0); le16(z, 0); le16(z, 0); le16(z, 0x21);
    le32(z, crc32(dados)); le32(z, quint32(dados.size())); le32(z, quint32(dados.size()));
    le16(z, quint16(nome.size())); le16(z, 0);
    z += nome + dados;
    // Taken before the directory is written, because the end records must point to its first byte.
    const quint32 posDiretorio = quint32(z.size());
    // The directory entry repeats the checksum, sizes and name of the local header; the two copies
    // have to agree. Its last field is the offset of the local header, 0 here because the entry
    // opens the file.
    le32(z, 0x02014B50); le16(z, 20); le16(z, 20); le16(z, 0); le16(z, 0); le16(z, 0); le16(z, 0x21);
    le32(z, crc32(dados)); le32(z, quint32(dados.size())); le32(z, quint32(dados.size()));
    le16(z, quint16(nome.size())); le16(z, 0); le16(z, 0); le16(z, 0); le16(z, 0); le32(z, 0); le32(z, 0);
    z += nome;
    // Counts the directory alone, so it must be worked out before the zip64 records are appended.
    const quint32 tamDiretorio = quint32(z.size()) - posDiretorio;
    if (zip64) {
        const quint64 posFim64 = quint64(z.size());
        // The length field of this record leaves out the signature and itself: 56 bytes in total
        // less 12 gives 44.
        le32(z, 0x06064B50); le64(z, 44); le16(z, 45); le16(z, 45); le32(z, 0); le32(z, 0);
        le64(z, 1); le64(z, 1); le64(z, tamDiretorio); le64(z, posDiretorio);
        // The locator holds the position of the zip64 record, 106 in this archive, so a reader can
        // find it by going back from the end record.
        le32(z, 0x07064B50); le32(z, 0); le64(z, posFim64); le32(z, 1);
    }
    le32(z, 0x06054B50); le16(z, 0); le16(z, 0);
    // With zip64 the counts, size and offset are filled with all ones, which tells a reader to
    // take the real values from the zip64 record. A check that used them as they stand would look
    // far past the end of the file.
    le16(z, zip64 ? 0xFFFF : 1); le16(z, zip64 ? 0xFFFF : 1);
    le32(z, zip64 ? 0xFFFFFFFFu : tamDiretorio); le32(z, zip64 ? 0xFFFFFFFFu : posDiretorio);
    // The comment length must match the bytes appended after it, since a reader uses it to confirm
    // that it has found the real end record.
    le16(z, quint16(comentario.size()));
    return z + comentario;
}

// ---- A loopback HTTP server: a path gives a status; /mudo never answers.
class ServidorHttp : public QObject {
public:
    // The server lives in the test's own thread, so it replies only while the function being
    // tested lets the event loop run.
    ServidorHttp()
    {
        // No port is given, so the system picks a free one and porta() reads it back. Parallel
        // runs then do not fight over a fixed number.
        m_servidor.listen(QHostAddress::LocalHost);
        connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until none is left.
            while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { responde(s); });
                // The socket is freed through the event loop and not inside its own signal, where
                // deleting it at once would destroy an object still in use.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 porta() const { return m_servidor.serverPort(); }
    QString endereco(const QString &caminho) const { return QStringLiteral("127.0.0.1:%1%2").arg(porta()).arg(caminho); }
    // User-Agent value of the latest complete request. It is stored before the path is examined,
    // so it is known even when /mudo gets no reply.
    QByteArray agente;

private:
    // Runs on each arrival of data and gathers the pieces until the blank line that ends the
    // headers. It then picks the reply by path, so a request split over several packets is
    // answered once and whole.
    void responde(QTcpSocket *s)
    {
        // A reference into the hash, created empty on the first piece. It is not used again after
        // the entry is removed below.
        QByteArray &pedido = m_pedidos[s];
        pedido += s->readAll();
        if (!pedido.contains("\r\n\r\n"))
            return;
        // The second word of the request line: "GET /ok HTTP/1.1" gives "/ok". value() returns an
        // empty array where there is no second word, which ends in the 404 branch.
        const QByteArray caminho = pedido.split(' ').value(1);
        for (const QByteArray &linha : pedido.split('\n'))
            if (linha.toLower().startsWith("user-agent:"))
                agente = linha.mid(11).trimmed();
        // /mudo returns before anything is written and leaves the socket open, so the client has
        // nothing to react to but its own time limit.
        QByteArray resposta;
        if (caminho == "/ok")
            resposta = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        else if (caminho == "/redir")
            resposta = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\n\r\n";
        else if (caminho == "/redir-perdido")
            resposta = "HTTP/1.1 302 Found\r\nLocation: /perdido\r\nContent-Length: 0\r\n\r\n";
        else if (caminho == "/302-sem-destino")
            resposta = "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n";
        else if (caminho == "/mudo")
            return;
        else
            resposta = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        s->write(resposta);
        // Qt sends the bytes still waiting before it closes, so the reply is not cut. Closing
        // after each reply also means that a followed redirect arrives on a new connection.
        s->disconnectFromHost();
        m_pedidos.remove(s);
    }

    QTcpServer m_servidor;
    // Text received so far from each socket whose request is not yet answered.
    QHash<QTcpSocket *, QByteArray> m_pedidos;
};

// Clicks the keys of a text; '\b' is Backspace.
void digita(QLineEdit &edit, const QString &teclas)
{
    // Goes through real key events, one per character, so an event filter on the edit sees what a
    // user's typing would produce.
    for (QChar c : teclas) {
        if (c == u'\b')
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(&edit, QString(c));
    }
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of their
// declaration. A new table needs a slot named after its test plus _data, and its column names must
// match the QFETCH names exactly.
class TestVEKUtils : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the other ones, so the setup is in place when the first
    // test builds its objects.
    void initTestCase() { preparaMotorTestes(); }

    // ---- Text and numbers ---------------------------------------------------

    void limpaTexto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // U+0093 and U+0094 are C1 control codes whose byte values mean curly quotes in
        // Windows-1252. They become a plain quote mark, while the true curly quotes U+201C and
        // U+201D in a later row stay as they are.
        QTest::newRow("aspas C1") << QString("\u0093a\u0094") << "\"a\"";
        QTest::newRow("travessão C1 some") << QString("a\u0096b") << "ab";
        QTest::newRow("linhas") << "a\r\nb\nc" << "abc";
        // Pairs of blanks shrink to one in a single pass from the left: two become one, three
        // become two (a pair and a rest), and four become two. Repeating the replacement until no
        // pair is left would fail this row.
        QTest::newRow("dois brancos, uma passada") << "a  b   c    d" << "a b  c  d";
        QTest::newRow("acento agudo vira apóstrofo") << QString("d\u00B4agua") << "d'agua";
        QTest::newRow("U+001F some") << QString("a\u001Fb") << "ab";
        QTest::newRow("aparado") << " \t texto \t " << "texto";
        QTest::newRow("aspas curvas ficam") << QString("\u201Cx\u201D") << QString("\u201Cx\u201D");
        QTest::newRow("acentos ficam") << "Conceição" << "Conceição";
    }
    void limpaTexto()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(LimpaTexto(texto), esperado);
    }

    void formataMascara_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("cpf") << 0 << "52998224725" << "529.982.247-25";
        // Positions without a digit are filled with blanks and the literals stay, so a short value
        // keeps the full width of the mask.
        QTest::newRow("cpf curto") << 0 << "5299" << "529.9  .   -  ";
        QTest::newRow("cnpj") << 1 << "11222333000181" << "11.222.333/0001-81";
        QTest::newRow("cep") << 2 << "01310100" << "01310-100";
        // Digits past the mask's eight places are dropped from the right: 0131010099 keeps
        // 01310100.
        QTest::newRow("cep longo") << 2 << "0131010099" << "01310-100";
        QTest::newRow("texto") << 3 << "abc" << "abc";
        QTest::newRow("texto vazio") << 3 << "" << " -- ";
        // Nine digits are grouped with commas and the last four follow the point, so 1234567890123
        // splits into 123,456,789 and 0123. Type 5 splits the same digits with dots throughout and
        // no currency sign.
        QTest::newRow("dinheiro") << 4 << "1234567890123" << "R$ 123,456,789.0123";
        QTest::newRow("tipo 5") << 5 << "1234567890123" << "123.456.789.0123";
        // Type 6 reads the text as a number, pads it to nine digits and groups it by threes: 1234
        // becomes 000001234, then 000.001.234.
        QTest::newRow("inteiro") << 6 << "1234" << "000.001.234";
        QTest::newRow("inteiro com brancos antes") << 6 << "  987654321" << "987.654.321";
        // Nine digits is a minimum width and not a maximum, so a tenth digit opens a new group.
        QTest::newRow("inteiro de 10 dígitos") << 6 << "1234567890" << "1.234.567.890";
        // The sign stands before the padding and takes none of the nine places.
        QTest::newRow("inteiro negativo") << 6 << "-1234" << "-000.001.234";
        // The lowest 32-bit signed value. Its magnitude does not fit the same type, so code that
        // simply negates an int would overflow here.
        QTest::newRow("inteiro negativo de 10 dígitos") << 6 << "-2147483648" << "-2.147.483.648";
        QTest::newRow("inteiro zero") << 6 << "0" << "000.000.000";
        QTest::newRow("tipo desconhecido") << 7 << "123" << "";
    }
    void formataMascara()
    {
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(FormataMascara(tipo, texto), esperado);
    }

    // The whole text has to be a number. Leading blanks pass, as a row of the table above shows,
    // but a trailing blank or a letter after the digits throws instead of being ignored.
    void formataMascaraInteiroInvalido()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FormataMascara(6, "12a"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FormataMascara(6, ""));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FormataMascara(6, "12 "));
    }

    void aplicaMascaraComLiterais()
    {
        // Without ";0" the value carries the literals itself.
        QCOMPARE(AplicaMascara("00/00;1;_", "12/34"), QStringLiteral("12/34"));
        // The backslash makes the A a literal and not a mask code. With ";0" the value comes
        // without literals, so the mask supplies the A.
        QCOMPARE(AplicaMascara("\\A00;0", "12"), QStringLiteral("A12"));
        // The > code turns the letters that follow it to upper case.
        QCOMPARE(AplicaMascara(">LL;0", "ab"), QStringLiteral("AB"));
    }

    // The functions run while the table is being built, and the slot only compares two finished
    // texts.
    void preenche_data()
    {
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("zeros") << PreencheZerosEsquerda(123, 9) << "000000123";
        // A number wider than the asked width comes back whole, here ten digits for a width of
        // nine.
        QTest::newRow("zeros, texto mais longo") << PreencheZerosEsquerda(2000000000, 9) << "2000000000";
        QTest::newRow("zeros, largura 0") << PreencheZerosEsquerda(5, 0) << "5";
        QTest::newRow("esquerda") << PreencheEsquerda("12", "0", 5) << "00012";
        // Unlike the zero filler, this one cuts a text that is too long and keeps its left part:
        // 123456 at width 4 gives 1234.
        QTest::newRow("esquerda corta") << PreencheEsquerda("123456", "0", 4) << "1234";
        QTest::newRow("esquerda sem preenchimento") << PreencheEsquerda("ab", "", 5) << "ab";
        // The width is 4 but the result has 6 characters. Two characters are missing and the
        // two-character fill goes in twice, with no cut afterwards.
        QTest::newRow("esquerda passa com dois") << PreencheEsquerda("ab", "xy", 4) << "xyxyab";
    }
    void preenche()
    {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }

    // The digits are added after what the output text already holds: 9 followed by 6133334444. A
    // caller that wants the digits alone has to pass an empty text.
    void extraiNumerosAcrescenta()
    {
        QString r = QStringLiteral("9");
        ExtraiNumeros("(61) 3333-4444", r);
        QCOMPARE(r, QStringLiteral("96133334444"));
    }

    void converteDataHoraUnix_data()
    {
        QTest::addColumn<QDateTime>("momento");
        QTest::addColumn<qint64>("segundos");
        // The first rows build local times yet expect the same numbers on every machine, so the
        // date and time are taken as written, as if in UTC. The UTC row with the same clock
        // reading as the 2023 row gives the same result.
        QTest::newRow("época") << QDateTime(QDate(1970, 1, 1), QTime(0, 0)) << qint64(0);
        QTest::newRow("2023") << QDateTime(QDate(2023, 3, 5), QTime(12, 0)) << qint64(1678017600);
        QTest::newRow("antes") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)) << qint64(-1);
        // Fractions are cut toward zero: 1.999 s gives 1, and half a second before the epoch gives
        // 0, where rounding down would give -1.
        QTest::newRow("fração corta") << QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 999)) << qint64(1);
        QTest::newRow("fração antes corta") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500)) << qint64(0);
        QTest::newRow("sem fuso") << QDateTime(QDate(2023, 3, 5), QTime(12, 0), Qt::UTC) << qint64(1678017600);
    }
    void converteDataHoraUnix()
    {
        QFETCH(QDateTime, momento);
        QFETCH(qint64, segundos);
        QCOMPARE(ConverteDataHoraUnix(momento), segundos);
    }

    void retornaGUID()
    {
        const QString a = RetornaGUID(), b = RetornaGUID();
        // Upper-case hexadecimal in groups of 8-4-4-4-12, without the braces that QUuid::toString
        // puts around it by default.
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(a).hasMatch());
        QVERIFY(a != b);
    }

    // ---- Check digits -----------------------------------------------------------

    void digitosVerificadores_data()
    {
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("mod10 de 0") << QString::number(CalculaDVModulo10("0")) << "0";
        QTest::newRow("mod10 vazio") << QString::number(CalculaDVModulo10("")) << "0";
        // 3*2=6 3 5*2=10 1 6*2=12 2 -> 6+3+1+0+1+1+2+2 = 16 -> 4.
        QTest::newRow("mod10 produto de dois dígitos") << QString::number(CalculaDVModulo10("261533")) << "4";
        // Digits are doubled alternately from the right and the digits of each product are added:
        // 9+8+5+6+1+4+6+2+2 = 43, and 7 more reaches 50.
        QTest::newRow("mod10 acrescenta") << AcrescentaDVModulo10("123456789") << "1234567897";
        // With weights 2 to 9 repeating from the right, these 42 digits followed by one more add
        // up to 990, which is 90 times 11. The appended digit, with weight 2, therefore sets the
        // remainder alone: 0 gives 0, 6 gives 12 and so 1, 1 gives 2, and 5 gives 10. The check
        // value is 11 less the remainder, so 11 and 10 take two characters and lengthen the
        // result.
        const QString base42 = QStringLiteral("123456789012345678901234567890123456789012");
        QTest::newRow("mod11 resto 0 dá 11") << AcrescentaDVModulo11(base42 + "0") << base42 + "011";
        QTest::newRow("mod11 resto 1 dá 10") << AcrescentaDVModulo11(base42 + "6") << base42 + "610";
        QTest::newRow("mod11 resto 2") << AcrescentaDVModulo11(base42 + "1") << base42 + "19";
        QTest::newRow("mod11 resto 10") << AcrescentaDVModulo11(base42 + "5") << base42 + "51";
        // The rows fit weights 2 to 11 repeating from the right: 4*2 + 1*4 + 8*2 + 9*3 = 55,
        // remainder 0. This variant writes 1 where the subtraction gives 11, and 0 where it gives
        // 10, so the check value stays one digit long.
        QTest::newRow("dae resto 0 dá 1") << AcrescentaDVModulo11Dae("980000000104") << "9800000001041";
        QTest::newRow("dae resto 1 dá 0") << AcrescentaDVModulo11Dae("980000000113") << "9800000001130";
        QTest::newRow("dae resto 2") << AcrescentaDVModulo11Dae("980000000105") << "9800000001059";
        QTest::newRow("dae resto 10") << AcrescentaDVModulo11Dae("980000000109") << "9800000001091";
        // "98" + invoice 123 in nine digits, mod 10 (3), mod 11 (6).
        QTest::newRow("número DAE") << AcrescentaDVsModulo10e11("98" + PreencheZerosEsquerda(123, 9)) << "9800000012336";
        // The modulo 10 digit is added first and the modulo 11 digit covers it too. The sum 33
        // gives 7; 980000045677 then adds up to 151, remainder 8, and gives 3. Swapping the two
        // steps would change the number.
        QTest::newRow("número DAE 4567") << AcrescentaDVsModulo10e11("98000004567") << "9800000456773";
    }
    void digitosVerificadores()
    {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }

    // Besides characters that are not digits, the length is checked: 43 digits pass and 44 are
    // refused by the modulo 11 function, while the DAE variant accepts 12 and refuses 13.
    void digitosVerificadoresRecusam()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CalculaDVModulo10("12-3"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AcrescentaDVModulo11Dae("98 000"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AcrescentaDVModulo11(QString(44, u'1')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AcrescentaDVModulo11Dae(QString(13, u'1')));
        // The longest accepted text, with a sum of 0. The remainder 0 adds "11", as in the table
        // above.
        QCOMPARE(AcrescentaDVModulo11(QString(43, u'0')), QString(43, u'0') + "11");
    }

    // ---- Validation ---------------------------------------------------------------

    void validaEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valido");
        QTest::newRow("aceito") << "joao@exemplo.com.br" << true;
        // This row and the next mark the minimum length: eight characters pass and seven do not,
        // though both addresses are otherwise well formed.
        QTest::newRow("oito caracteres") << "ab@cd.ef" << true;
        QTest::newRow("sete caracteres") << "a@bc.de" << false;
        QTest::newRow("sem arroba") << "joao.exemplo.com" << false;
        QTest::newRow("duas arrobas") << "jo@ao@exemplo.com" << false;
        QTest::newRow("sem ponto") << "joao@exemplo" << false;
        QTest::newRow("começa com ponto") << ".joao@exemplo.com" << false;
        QTest::newRow("termina com ponto") << "joao@exemplo.com." << false;
        QTest::newRow("começa com arroba") << "@joaoexemplo.com" << false;
        QTest::newRow("ponto antes da arroba") << "joao.@exemplo.com" << false;
        QTest::newRow("ponto depois da arroba") << "joao@.exemplo.com" << false;
        QTest::newRow("acento") << "joão@exemplo.com" << false;
        // U+2044 looks like a slash and U+02DC like a tilde, but both lie outside ASCII and are
        // refused like accented letters.
        QTest::newRow("barra de fração") << QString("jo\u2044ao@exemplo.com") << false;
        QTest::newRow("til solto") << QString("jo\u02DCao@exemplo.com") << false;
        QTest::newRow("barra invertida") << "jo\\ao@exemplo.com" << false;
        QTest::newRow("sublinhado e hífen") << "jo_a-o@exem-plo.com" << true;
    }
    void validaEmail()
    {
        QFETCH(QString, email);
        QFETCH(bool, valido);
        QCOMPARE(ValidaEmail(email), valido);
    }

    void validaPlaca_data()
    {
        QTest::addColumn<QString>("placa");
        QTest::addColumn<bool>("valida");
        QTest::newRow("maiúsculas") << "ABC-1D23" << true;
        QTest::newRow("minúsculas") << "abc-1d23" << true;
        // The fourth character may be anything, but it must be there: without it the text has
        // seven characters and fails.
        QTest::newRow("separador qualquer") << "ABC 1D23" << true;
        QTest::newRow("quatro dígitos") << "ABC-1234" << false;
        QTest::newRow("sete caracteres") << "ABC1D23" << false;
        QTest::newRow("dígito na terceira") << "AB1-1D23" << false;
        QTest::newRow("letra na quinta") << "ABC-XD23" << false;
        QTest::newRow("acento") << "ÁBC-1D23" << false;
        // Seven characters that become eight when upper-cased: SSAB1C23 would read as SSA, a
        // separator, then 1C23, and would pass. The length and letters must therefore be checked
        // on the text before it is upper-cased.
        QTest::newRow("ß vira SS ao maiusculizar") << QString::fromUtf8("ßAB1C23") << false;
        // This text has the right length, but ß is not one of the letters A to Z.
        QTest::newRow("ß no lugar de letra") << QString::fromUtf8("ßBC-1D23") << false;
    }
    void validaPlaca()
    {
        QFETCH(QString, placa);
        QFETCH(bool, valida);
        QCOMPARE(ValidaPlaca(placa), valida);
    }

    // ---- Typing filters on a real edit ---------------------------------------------

    void filtroDigitacao_data()
    {
        QTest::addColumn<TipoDigitacao>("tipo");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<bool>("selecionaTudo");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QStringList>("textos");
        const auto M = TipoDigitacao::Monetaria;
        // Digits enter from the right and push the earlier ones across the comma, as on a cash
        // register.
        QTest::newRow("1 2 3") << M << "" << false << "123" << QStringList{"0,01", "0,12", "1,23"};
        QTest::newRow("retrocesso") << M << "0,01" << false << "\b" << QStringList{"0,00"};
        QTest::newRow("retrocesso em 1,23") << M << "1,23" << false << "\b\b" << QStringList{"0,12", "0,01"};
        // Minus, comma, blank and letters leave the text unchanged. The comma is never typed, as
        // its place is fixed by the kind.
        QTest::newRow("outras teclas engolidas") << M << "1,23" << false << "a-, " << QStringList{"1,23", "1,23", "1,23", "1,23"};
        QTest::newRow("moeda aceita até 15") << M << "123456789012,34" << false << "5" << QStringList{"1234567890123,45"};
        // A refused digit leaves the box usable: the backspace after it still removes the last
        // accepted digit.
        QTest::newRow("moeda recusa depois de 15") << M << "1234567890123,45" << false << "6\b" << QStringList{"1234567890123,45", "123456789012,34"};
        QTest::newRow("brancos não contam") << M << "  1,23  " << false << "4" << QStringList{"12,34"};
        // A full selection is replaced, so the digit starts a new amount instead of joining 5,55.
        QTest::newRow("tudo selecionado") << M << "5,55" << true << "7" << QStringList{"0,07"};
        QTest::newRow("tudo selecionado, retrocesso") << M << "5,55" << true << "\b" << QStringList{"0,00"};
        QTest::newRow("peso recusa depois de 13") << TipoDigitacao::Peso << "12345678901,23" << false << "4" << QStringList{"12345678901,23"};
        QTest::newRow("peso aceita até 13") << TipoDigitacao::Peso << "1234567890,12" << false << "3" << QStringList{"12345678901,23"};
        // Quantity has four decimal places, so the first digit lands in the fourth place after the
        // comma.
        QTest::newRow("quantidade") << TipoDigitacao::Quantidade << "" << false << "12345" << QStringList{"0,0001", "0,0012", "0,0123", "0,1234", "1,2345"};
        QTest::newRow("quantidade recusa depois de 17") << TipoDigitacao::Quantidade << "1234567890123,4567" << false << "8" << QStringList{"1234567890123,4567"};
        // The form a box shows after leaving: its digits count, not its dots.
        QTest::newRow("agrupado conta dígitos") << TipoDigitacao::Quantidade << "19.123.456,7890" << false << "1"
                                                << QStringList{"191234567,8901"};
        // The dots make this text longer, yet it still holds 15 digits, the limit for money. The 9
        // is refused, and the backspace rewrites the amount without dots.
        QTest::newRow("agrupado recusa depois de 15") << M << "9.999.999.999.999,99" << false << "9\b"
                                                      << QStringList{"9.999.999.999.999,99", "999999999999,99"};
    }
    void filtroDigitacao()
    {
        QFETCH(TipoDigitacao, tipo);
        QFETCH(QString, inicial);
        QFETCH(bool, selecionaTudo);
        QFETCH(QString, teclas);
        QFETCH(QStringList, textos);
        // Collects the messages the filter shows, so the loop can count them and compare their
        // text.
        dialogs::DialogosRoteirizados roteiro;
        QLineEdit edit;
        edit.setMaxLength(5); // the box's own maximum never cuts the filter's text
        int preparos = 0;
        // The filter has to come between setMaxLength and setText. Some initial texts have over 15
        // characters, and QLineEdit would cut them to 5 if the limit were still in force. The
        // callback counts how often the filter announces a change.
        new TFiltroDigitacao(tipo, &edit, [&] { ++preparos; });
        edit.setText(inicial);
        // Without a selection the caret is put at the start, to show that a digit still enters at
        // the right end of the amount and not at the caret.
        if (selecionaTudo)
            edit.selectAll();
        else
            edit.setCursorPosition(0);
        QCOMPARE(teclas.size(), textos.size());
        int recusados = 0;
        for (int i = 0; i < teclas.size(); ++i) {
            const QString antes = edit.text();
            // Worked out before the key is sent, because the key changes the text. A full
            // selection makes room for a digit even in a full box, since the old amount goes away.
            const bool cabe = edit.selectedText() == antes || CabeDigito(tipo, antes);
            digita(edit, teclas.mid(i, 1));
            QCOMPARE(edit.text(), textos[i]);
            if (edit.text() != antes) // a rewritten text leaves the caret at its end
                QCOMPARE(edit.cursorPosition(), int(edit.text().size()));
            // A digit that does not fit is refused with a message.
            if (teclas[i].isDigit() && !cabe) {
                ++recusados;
                QCOMPARE(roteiro.mostradas().size(), recusados);
                QCOMPARE(roteiro.mostradas().last().texto, MensagemDigitoNaoCabe(tipo));
            }
        }
        // Also proves that backspaces and swallowed keys showed no message of their own.
        QCOMPARE(roteiro.mostradas().size(), recusados);
        // The callback must run once for each digit or backspace that was acted on. For "6\b" in a
        // full box two keys are handled and one is refused, so the count is 1; for "a-, " it is 0.
        const int tratadas = int(std::count_if(teclas.begin(), teclas.end(),
                                               [](QChar c) { return c == u'\b' || c.isDigit(); }));
        QCOMPARE(preparos, tratadas - recusados);
    }

    // Every digit of a long amount typed one by one: none dropped, the
    // point never moved, until the kind's maximum, which is refused.
    void filtroDigitacaoAteOMaximo_data()
    {
        QTest::addColumn<TipoDigitacao>("tipo");
        QTest::addColumn<QString>("ultimo");
        QTest::addColumn<QString>("maximo");
        QTest::newRow("moeda") << TipoDigitacao::Monetaria << "1234567890123,45" << "9.999.999.999.999,99";
        QTest::newRow("peso") << TipoDigitacao::Peso << "12345678901,23" << "99.999.999.999,99";
        QTest::newRow("quantidade") << TipoDigitacao::Quantidade << "1234567890123,4567" << "9.999.999.999.999,9999";
    }
    void filtroDigitacaoAteOMaximo()
    {
        QFETCH(TipoDigitacao, tipo);
        QFETCH(QString, ultimo);
        QFETCH(QString, maximo);
        // The maximum is written with grouping dots while the typed text has none, so the two
        // differ in form though both have the same number of digits.
        QCOMPARE(MaximoDigitacao(tipo), maximo);
        dialogs::DialogosRoteirizados roteiro;
        QLineEdit edit;
        edit.setMaxLength(12);
        new TFiltroDigitacao(tipo, &edit);
        // Strips the comma from the final text, so the row itself supplies the keys to type.
        const QString digitos = TURXUtils::SomenteNumeros(ultimo);
        const int casas = CasasDigitacao(tipo);
        for (int n = 1; n <= digitos.size(); ++n) {
            digita(edit, digitos.mid(n - 1, 1));
            // The digits so far, the last `casas` of them after the comma.
            QString esperado = digitos.left(n).rightJustified(casas + 1, u'0');
            // Padding to casas + 1 leaves at least one digit before the comma. With two places, 1
            // becomes 001 and then 0,01, while 1234 needs no padding and becomes 12,34.
            esperado.insert(esperado.size() - casas, u',');
            QCOMPARE(edit.text(), esperado);
        }
        QCOMPARE(edit.text(), ultimo);
        QVERIFY(roteiro.mostradas().isEmpty());
        // One digit past the maximum: the text must stay as it is and exactly one message must
        // appear.
        digita(edit, u"7"_s);
        QCOMPARE(edit.text(), ultimo);
        QCOMPARE(roteiro.mostradas().size(), 1);
        QCOMPARE(roteiro.mostradas().first().texto, u"Valor não aceito: este campo aceita no máximo %1."_s.arg(maximo));
    }

    // Keys that move or delete go through to the edit. Delete at the start takes the 1 and leaves
    // ",23", so the filter does not rewrite the text after such a key.
    void filtroDeixaPassarTeclasDeEdicao()
    {
        QLineEdit edit;
        new TFiltroDigitacao(TipoDigitacao::Monetaria, &edit);
        edit.setText("1,23");
        QTest::keyClick(&edit, Qt::Key_Home);
        QCOMPARE(edit.cursorPosition(), 0);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QStringLiteral(",23"));
    }

    // A paste puts in the amount the text stands for, in place of the box's;
    // what the box cannot take as it stands is refused whole with a message,
    // never turned into another number.
    void filtroColagem_data()
    {
        QTest::addColumn<TipoDigitacao>("tipo");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<bool>("selecionaTudo");
        QTest::addColumn<QString>("colado");
        QTest::addColumn<QString>("texto");
        const auto Q = TipoDigitacao::Quantidade;
        const auto M = TipoDigitacao::Monetaria;
        const auto P = TipoDigitacao::Peso;
        QTest::newRow("moeda") << M << "" << false << "50,00" << "50,00";
        // Outer blanks are trimmed, grouping dots go, and missing decimals are filled with zeros.
        // A pasted 1234 means 1234,00, whereas the same digits typed one by one would give 12,34.
        QTest::newRow("milhares") << M << "" << false << " 1.234,5 " << "1234,50";
        QTest::newRow("inteiro") << M << "" << false << "1234" << "1234,00";
        QTest::newRow("no lugar do que havia") << M << "1,23" << false << "45" << "45,00";
        QTest::newRow("sobre tudo selecionado") << Q << "9,9999" << true << "5,25" << "5,2500";
        // Extra decimals are accepted when they are zeros, since the amount stays the same. In a
        // later row 5,005 is refused because dropping its last digit would change the value.
        QTest::newRow("zeros além das casas") << M << "" << false << "5,0000" << "5,00";
        QTest::newRow("peso") << P << "" << false << "12,5" << "12,50";
        QTest::newRow("no máximo") << M << "" << false << "9.999.999.999.999,99" << "9999999999999,99";
        // Refused: the box keeps what it had.
        QTest::newRow("negativo") << M << "" << false << "-50,00" << "";
        QTest::newRow("quantidade negativa") << Q << "9,9999" << true << "-5,0000" << "9,9999";
        QTest::newRow("sinal de mais") << M << "1,23" << false << "+5" << "1,23";
        QTest::newRow("expoente") << Q << "" << false << "1e9" << "";
        QTest::newRow("letras e sinais") << M << "" << false << "R$ -1.234,5x6" << "";
        QTest::newRow("nada de número") << M << "1,23" << false << "-abc" << "1,23";
        QTest::newRow("casas demais") << M << "1,23" << false << "5,005" << "1,23";
        // A dot is taken as a grouping mark, and two digits after it do not form a group. Reading
        // it as a comma would be a guess, so the paste is refused.
        QTest::newRow("ponto como vírgula") << M << "" << false << "12.34" << "";
        // Fourteen whole digits plus two decimals make 16, one more than money allows.
        QTest::newRow("dígitos demais") << M << "" << false << "12345678901234" << "";
        QTest::newRow("brancos no meio") << M << "" << false << "1 234" << "";
    }
    void filtroColagem()
    {
        QFETCH(TipoDigitacao, tipo);
        QFETCH(QString, inicial);
        QFETCH(bool, selecionaTudo);
        QFETCH(QString, colado);
        QFETCH(QString, texto);
        // Decides whether a message is expected. The expected text still comes from the table, so
        // a wrong result from TextoColado cannot hide itself.
        const bool aceito = TextoColado(tipo, colado).has_value();
        // The same text goes in by shortcut, by context menu and by input method, and the outcome
        // must not depend on the way. Each turn has its own edit and message list, so the counts
        // start at zero.
        for (const char *como : {"atalho", "menu", "metodo"}) {
            dialogs::DialogosRoteirizados roteiro;
            QLineEdit edit;
            edit.setMaxLength(5);
            int editados = 0;
            // Qt emits textEdited for user edits and not for setText, so the initial text adds
            // nothing to the count.
            connect(&edit, &QLineEdit::textEdited, &edit, [&] { ++editados; });
            new TFiltroDigitacao(tipo, &edit);
            edit.setText(inicial);
            if (selecionaTudo)
                edit.selectAll();
            QGuiApplication::clipboard()->setText(colado);
            const QString modo = QLatin1String(como);
            if (modo == u"atalho") {
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            } else if (modo == u"menu") {
                // The box's own menu, its paste chosen.
                QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
                // The menu opens without blocking, so the call returns while the menu is still on
                // screen and it can be looked up among the top-level windows.
                QCoreApplication::sendEvent(&edit, &e);
                QMenu *menu = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                        menu = m;
                QVERIFY(menu);
                // Found by object name, because the visible caption changes with the interface
                // language.
                QAction *colar = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
                QVERIFY(colar);
                colar->trigger();
                menu->close();
            } else {
                QInputMethodEvent e;
                e.setCommitString(colado);
                QCoreApplication::sendEvent(&edit, &e);
            }
            QCOMPARE(edit.text(), texto);
            // A paste that changes the text must be announced exactly once, so that listeners see
            // it like typing. A refused paste must not be announced at all.
            QCOMPARE(editados, edit.text() != inicial ? 1 : 0);
            if (aceito) {
                QVERIFY(roteiro.mostradas().isEmpty());
            } else {
                QCOMPARE(roteiro.mostradas().size(), 1);
                QCOMPARE(roteiro.mostradas().first().texto, MensagemColagemRecusada(tipo, colado));
                // The message quotes the pasted text without its outer blanks, so the user can see
                // what was refused.
                QVERIFY(roteiro.mostradas().first().texto.contains(u'"' + colado.trimmed() + u'"'));
            }
        }
        // Nothing can be dropped in.
        QLineEdit edit;
        // Dropped text would bypass both the key and the paste handling, so the filter turns drops
        // off on the edit.
        new TFiltroDigitacao(TipoDigitacao::Monetaria, &edit);
        QVERIFY(!edit.acceptDrops());
    }

    // An input method giving one character types it as a key.
    void filtroMetodoEntradaUmCaractere()
    {
        QLineEdit edit;
        new TFiltroDigitacao(TipoDigitacao::Monetaria, &edit);
        for (const char *c : {"1", "2", "x", "3"}) {
            QInputMethodEvent e;
            e.setCommitString(QLatin1String(c));
            QCoreApplication::sendEvent(&edit, &e);
        }
        QCOMPARE(edit.text(), u"1,23"_s);
    }

    void formataDigitacaoAnulaATecla()
    {
        QLineEdit edit;
        QChar tecla = u'5';
        // The key is passed by reference and comes back null whether it was used or rejected,
        // which leaves the caller nothing more to insert.
        FormataDigitacaoMonetaria(&edit, tecla);
        QCOMPARE(edit.text(), QStringLiteral("0,05"));
        QVERIFY(tecla.isNull());
        tecla = u'x';
        // A rejected key does not reformat either: the text keeps two decimals although this
        // function works with four.
        FormataDigitacaoQuantidade(&edit, tecla);
        QVERIFY(tecla.isNull());
        QCOMPARE(edit.text(), QStringLiteral("0,05"));
    }

    // ---- Network --------------------------------------------------------------------

    void haConexaoRede_data()
    {
        using F = QNetworkInterface::InterfaceFlag;
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<bool>("conectado");
        // An interface counts as connected when it is both up and running, is not the loopback and
        // has at least one address. Each failing row below breaks one of these conditions.
        const int ativa = F::IsUp | F::IsRunning;
        QTest::newRow("ativa") << ativa << "192.168.0.10" << true;
        // A link-local IPv6 address is enough; the check asks for an address and not for a route
        // to the outside.
        QTest::newRow("ipv6 só") << ativa << "fe80::1" << true;
        QTest::newRow("sem cabo") << int(F::IsUp) << "192.168.0.10" << false;
        QTest::newRow("loopback") << (ativa | F::IsLoopBack) << "127.0.0.1" << false;
        QTest::newRow("sem endereço") << ativa << "" << false;
    }
    void haConexaoRede()
    {
        QFETCH(int, flags);
        QFETCH(QString, endereco);
        QFETCH(bool, conectado);
        // Built by hand from flags and an address, so the result does not depend on the network of
        // the machine running the test.
        sys::InterfaceRede i{QNetworkInterface::InterfaceFlags(flags), {}};
        if (!endereco.isEmpty())
            i.enderecos.append(QHostAddress(endereco));
        QCOMPARE(HaConexaoRede({i}), conectado);
    }

    void montaURL_data()
    {
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<bool>("seguro");
        QTest::addColumn<QString>("url");
        QTest::newRow("http posto") << "exemplo.com/x" << false << "http://exemplo.com/x";
        // The prefix is recognised in either case and the address is then kept as typed, not
        // lower-cased.
        QTest::newRow("http já lá") << "HTTP://exemplo.com" << false << "HTTP://exemplo.com";
        QTest::newRow("https sem a marca") << "https://exemplo.com" << false << "http://https://exemplo.com";
        QTest::newRow("https posto") << "exemplo.com" << true << "https://exemplo.com";
        QTest::newRow("https já lá") << "Https://exemplo.com" << true << "Https://exemplo.com";
    }
    void montaURL()
    {
        QFETCH(QString, endereco);
        QFETCH(bool, seguro);
        QFETCH(QString, url);
        QCOMPARE(MontaURLVerificacao(endereco, seguro), url);
    }

    void verificaURLDisponivel_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<bool>("disponivel");
        QTest::addColumn<int>("limiteMs");
        // A server that answers must never lose to the limit on a loaded
        // machine, or the case tests the limit instead of the answer; only
        // the silent server waits for it, so its limit stays short.
        QTest::newRow("200") << "/ok" << true << 30000;
        QTest::newRow("302 seguido até 200") << "/redir" << true << 30000;
        // A redirect that names no target still counts as available, since the server did reply. A
        // redirect with a target is judged by where it ends, hence false for the one leading to a
        // 404.
        QTest::newRow("302 sem destino") << "/302-sem-destino" << true << 30000;
        QTest::newRow("302 até 404") << "/redir-perdido" << false << 30000;
        QTest::newRow("404") << "/perdido" << false << 30000;
        QTest::newRow("mudo até o limite") << "/mudo" << false << 300;
    }
    void verificaURLDisponivel()
    {
        QFETCH(QString, caminho);
        QFETCH(bool, disponivel);
        QFETCH(int, limiteMs);
        ServidorHttp servidor;
        QCOMPARE(VerificaURLDisponivel(servidor.endereco(caminho), false, limiteMs), disponivel);
        // Holds for the silent path too, because the server stores the header before it decides
        // not to reply.
        QCOMPARE(servidor.agente, QByteArray("InetURL:/1.0"));
    }

    void verificaURLSemServidor()
    {
        // Opening and closing a server yields a port number that was free a moment ago, so the
        // connection below is refused at once.
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost));
        const quint16 porta = livre.serverPort();
        livre.close();
        // These two fail at once and for their own reason; a generous limit
        // makes sure it is not the limit that answers.
        QVERIFY(!VerificaURLDisponivel(QStringLiteral("127.0.0.1:%1/ok").arg(porta), false, 30000));
        QVERIFY(!VerificaURLDisponivel(QString(), false, 30000));
        // TLS against a plain server: the server waits for a request line
        // that never comes, so this one ends at the limit.
        ServidorHttp servidor;
        QVERIFY(!VerificaURLDisponivel(servidor.endereco("/ok"), true, 300));
    }

    // ---- Files ------------------------------------------------------------------------

    void diretorioArquivamento_data()
    {
        QTest::addColumn<bool>("arquivado");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("relativo");
        QTest::newRow("pdf arquivado") << true << 0 << "ARQUIVADOS/PDF/20230305";
        QTest::newRow("xml diverso") << false << 1 << "ARQUIVOS_DIVERSOS/XML/20230305";
        QTest::newRow("desconhecido") << false << 7 << "ARQUIVOS_DIVERSOS/TIPO_DESCONHECIDO/20230305";
    }
    void diretorioArquivamento()
    {
        QFETCH(bool, arquivado);
        QFETCH(int, tipo);
        QFETCH(QString, relativo);
        ProgramaTeste p;
        // The day becomes a folder name in year, month, day order, 20230305, so that folders sort
        // by date. A type without a folder of its own goes to TIPO_DESCONHECIDO.
        const QString pasta = RetornaDiretorioArquivamento(arquivado, tipo, QDate(2023, 3, 5));
        QCOMPARE(pasta, p.pasta() + u'/' + relativo);
        // Asking for the path also creates the folder, so callers can write into it straight away.
        QVERIFY(QFileInfo(pasta).isDir());
    }

    // The file beside the Backup/Temp folder is the witness that deletion never climbs to the
    // parent.
    void excluiDiretorio()
    {
        QTemporaryDir raiz;
        const QString vazia = raiz.filePath("Backup/Temp");
        QVERIFY(gravaArquivo(vazia + "/a.xml", "a"));
        // A hidden file must be removed as well; a listing that skipped it would leave the folder
        // non-empty and impossible to remove.
        QVERIFY(gravaArquivo(vazia + "/.oculto", "b"));
        const QString comSub = raiz.filePath("Outra");
        QVERIFY(gravaArquivo(comSub + "/c.xml", "c"));
        QVERIFY(gravaArquivo(comSub + "/sub/d.xml", "d"));
        QVERIFY(gravaArquivo(raiz.filePath("Backup/e.vek"), "e"));

        ExcluiDiretorio(vazia + "/..");           // would reach Backup
        QVERIFY(QFile::exists(raiz.filePath("Backup/e.vek")));
        ExcluiDiretorio(vazia);
        QVERIFY(!QFileInfo::exists(vazia));
        QVERIFY(QFile::exists(raiz.filePath("Backup/e.vek")));
        // Deletion does not go into subfolders: the file directly inside is removed, while sub and
        // its content stay, and so the folder itself stays too.
        ExcluiDiretorio(comSub);
        QVERIFY(!QFile::exists(comSub + "/c.xml"));
        QVERIFY(QFile::exists(comSub + "/sub/d.xml"));
        ExcluiDiretorio(raiz.filePath("nao-existe")); // nothing to do
    }

    void tamanhoArquivo()
    {
        QTemporaryDir raiz;
        QVERIFY(gravaArquivo(raiz.filePath("b.bin"), "12345"));
        // Written after b.bin but first by name. The wildcard rows expect its size, 2, so the
        // match does not follow the order of creation.
        QVERIFY(gravaArquivo(raiz.filePath("a.bin"), "12"));
        // A folder whose name fits *.bin. It is not measured as a file, and asking for it directly
        // gives -1, the same result as for a missing file.
        QDir().mkpath(raiz.filePath("pasta.bin"));
        QCOMPARE(RetornaTamanhoArquivo(raiz.filePath("b.bin")), qint64(5));
        QCOMPARE(RetornaTamanhoArquivo(raiz.filePath("*.bin")), qint64(2));
        QCOMPARE(RetornaTamanhoArquivo(raiz.filePath("?.bin")), qint64(2));
        QCOMPARE(RetornaTamanhoArquivo(raiz.filePath("nada.bin")), qint64(-1));
        QCOMPARE(RetornaTamanhoArquivo(raiz.filePath("*.txt")), qint64(-1));
        QCOMPARE(RetornaTamanhoArquivo(raiz.filePath("pasta.bin")), qint64(-1));
    }

    void espacoLivre()
    {
        ProgramaTeste p;
        auto config = TConfigApp::criaPrincipal();
        config->CriaArqLog();
        log::instala(config.get());
        QVERIFY(ExisteEspacoLivre(p.pasta(), 0));
        QVERIFY(ExisteEspacoLivre(p.pasta(), 1024));
        // A request no disk can meet gives a plain false, and so does the path below that does not
        // exist.
        QVERIFY(!ExisteEspacoLivre(p.pasta(), std::numeric_limits<qint64>::max()));
        QVERIFY(!ExisteEspacoLivre(p.pasta() + "/nao/existe", 1));
        // Taken out before config goes out of scope, since the log was given only a raw pointer to
        // it.
        log::instala(nullptr);
        QVERIFY(p.leArquivo("VEKOffline.log").contains("{9D3A6C1E-52F4-4E8B-A7D0-3B18C6E4F275}"));
    }

    void arquivoZipValido()
    {
        QTemporaryDir raiz;
        const QString zip = raiz.filePath("b.zip");
        QVERIFY(gravaArquivo(zip, criaZip()));
        // An outside opinion on the handmade bytes where the tool is installed. Without it the
        // test goes on, so a missing unzip is not a failure.
        if (!QStandardPaths::findExecutable("unzip").isEmpty())
            QCOMPARE(QProcess::execute("unzip", {"-tqq", zip}), 0);
        QVERIFY(ArquivoZipValido(zip));

        // With a comment the end record is no longer the last 22 bytes, so the check has to search
        // backwards for it.
        QVERIFY(gravaArquivo(raiz.filePath("comentario.zip"), criaZip(false, "Backup VEKOFFLINE")));
        QVERIFY(ArquivoZipValido(raiz.filePath("comentario.zip")));
        QVERIFY(gravaArquivo(raiz.filePath("z64.zip"), criaZip(true)));
        QVERIFY(ArquivoZipValido(raiz.filePath("z64.zip")));

        // An archive without entries is just the end record: a 4-byte signature and 18 zero bytes.
        // It counts as valid.
        QByteArray vazio;
        le32(vazio, 0x06054B50);
        vazio += QByteArray(18, '\0');
        QVERIFY(gravaArquivo(raiz.filePath("vazio.zip"), vazio));
        QVERIFY(ArquivoZipValido(raiz.filePath("vazio.zip")));

        // Cutting 10 of the 128 bytes leaves 12 of the end record's 22, as an interrupted copy
        // would.
        const QByteArray inteiro = criaZip();
        QVERIFY(gravaArquivo(raiz.filePath("cortado.zip"), inteiro.left(inteiro.size() - 10)));
        QVERIFY(!ArquivoZipValido(raiz.filePath("cortado.zip")));
        // Only the first byte of the directory's signature changes. The end record is still whole,
        // so the check must go to the offset it names and look there.
        QByteArray semDiretorio = inteiro;
        semDiretorio[inteiro.indexOf("PK\x01\x02")] = 'X';
        QVERIFY(gravaArquivo(raiz.filePath("semdir.zip"), semDiretorio));
        QVERIFY(!ArquivoZipValido(raiz.filePath("semdir.zip")));
        QVERIFY(gravaArquivo(raiz.filePath("texto.zip"), QByteArray(300, 'x')));
        QVERIFY(!ArquivoZipValido(raiz.filePath("texto.zip")));
        QVERIFY(!ArquivoZipValido(raiz.filePath("nada.zip")));
    }

    void transformaArquivoBackup()
    {
        QTemporaryDir raiz;
        // The transform of zeros shows the key stream of the program constant
        // (byte n: NOT 0 XOR low byte of constant >> (n mod 32)).
        const QString zeros = raiz.filePath("zeros.bin"), saida = raiz.filePath("saida.bin");
        // 34 bytes are two more than one turn of 32, so the expected text ends with its first two
        // bytes again and shows that the pattern repeats.
        QVERIFY(gravaArquivo(zeros, QByteArray(34, '\0')));
        TransformaArquivoBackup(zeros, saida);
        QCOMPARE(leArquivo(saida).toHex().toUpper(),
                 QByteArray("1C0E07038140209048A4D2E9F4FAFDFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF1C0E"));

        QByteArray dados;
        for (int i = 0; i < 1000; ++i)
            dados.append(char(i * 7 + i / 3));
        const QString arquivo = raiz.filePath("cds.xml");
        QVERIFY(gravaArquivo(arquivo, dados));
        // Source and target are the same file, so the input must not be lost when the output is
        // opened for writing.
        TransformaArquivoBackup(arquivo, arquivo); // in place
        QVERIFY(leArquivo(arquivo) != dados);
        // The size stays the same, and this comparison also rules out that the check above passed
        // on an unreadable file.
        QCOMPARE(leArquivo(arquivo).size(), dados.size());
        // The transform is its own inverse. Both the inversion and the XOR cancel out when applied
        // twice, so one function serves for writing and for reading a backup.
        TransformaArquivoBackup(arquivo, raiz.filePath("volta.xml"));
        QCOMPARE(leArquivo(raiz.filePath("volta.xml")), dados);

        // A missing source and a target in a folder that does not exist both throw; the function
        // does not create folders.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TransformaArquivoBackup(raiz.filePath("nada"), saida));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TransformaArquivoBackup(zeros, raiz.filePath("nao/existe/x")));
    }

    void selecionaArquivo()
    {
        QTemporaryDir raiz;
        QVERIFY(gravaArquivo(raiz.filePath("copia.vek"), "x"));
        QString pastaVista;
        QStringList filtrosVistos;
        // Queued before the call that blocks, so it runs inside the dialog's own event loop once
        // the dialog is open.
        QTimer::singleShot(0, [&] {
            QWidget *janela = QApplication::activeModalWidget();
            if (auto *d = qobject_cast<QFileDialog *>(janela)) {
                pastaVista = d->directory().absolutePath();
                filtrosVistos = d->nameFilters();
                d->selectFile(raiz.filePath("copia.vek"));
                // accept() is protected in QFileDialog but public in QDialog. The cast gives
                // access, and the virtual call still runs the file dialog's own version.
                static_cast<QDialog *>(d)->accept();
            } else if (janela) {
                janela->close();
            }
        });
        QCOMPARE(SelecionaArquivo(raiz.path(), "Backup VEKOFFLINE|*.vek", "anterior"), raiz.filePath("copia.vek"));
        QCOMPARE(pastaVista, raiz.path());
        QCOMPARE(filtrosVistos, QStringList{"Backup VEKOFFLINE (*.vek)"});
        // Closing without a choice returns the third argument, so the caller keeps its earlier
        // file.
        QTimer::singleShot(0, [] {
            if (auto *d = QApplication::activeModalWidget())
                d->close();
        });
        QCOMPARE(SelecionaArquivo(raiz.path(), "Backup VEKOFFLINE|*.vek", "anterior"), QStringLiteral("anterior"));
    }

    void filtroDialogoArquivo_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("qt");
        QTest::newRow("um") << "Backup VEKOFFLINE|*.vek" << "Backup VEKOFFLINE (*.vek)";
        // The text is read as pairs of description and patterns. Semicolons between patterns
        // become blanks and the pairs are joined with ";;", the form QFileDialog expects.
        QTest::newRow("dois, vários padrões") << "XML|*.xml;*.XML|Todos|*.*" << "XML (*.xml *.XML);;Todos (*.*)";
        // A text without a bar is taken to be in Qt's form already and passes unchanged.
        QTest::newRow("já no formato") << "Imagens (*.png)" << "Imagens (*.png)";
    }
    void filtroDialogoArquivo()
    {
        QFETCH(QString, filtro);
        QFETCH(QString, qt);
        QCOMPARE(FiltroDialogoArquivo(filtro), qt);
    }

    // ---- Database catalog and the PARAMETROS digest -------------------------------------

    void catalogoEDigestParametros()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        // Makes this module the one used by the lookups that are given no connection.
        defineDmPrincipal(&dm);
        QVERIFY(ExisteTabela("PARAMETROS"));
        QVERIFY(ExisteTabela("parametros"));
        QVERIFY(!ExisteTabela("NAO_EXISTE"));
        // The whole text is looked up as one name, quote marks included, so no table matches.
        QVERIFY(!ExisteTabela("PARAMETROS' OR 'A'='A"));
        QVERIFY(ExisteCampoTabela("valor", "Parametros"));
        QVERIFY(!ExisteCampoTabela("NADA", "PARAMETROS"));
        QVERIFY(!ExisteCampoTabela("VALOR", "NAO_EXISTE"));
        QVERIFY(ExisteTabela("PARAMETROS", dm.MainConnection()));
        QVERIFY(ExisteCampoTabela("CAMPO", "PARAMETROS", dm.MainConnection()));
        QVERIFY(!ExisteCampoTabela("X", "PARAMETROS", dm.MainConnection()));

        // The digest reads the table through the open transaction.
        dm.IniciaTransacao();
        {
            // Empties the table inside the transaction, so the digest depends only on the rows
            // added below and the rollback can bring the old ones back.
            ConsultaPrincipal apaga(dm, "DELETE FROM PARAMETROS");
            apaga.executa();
        }
        // The SHA-1 of zero bytes: with no rows nothing enters the digest.
        QCOMPARE(CalculaURXCRCParametros(dm), QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
        // The rows are inserted out of order on purpose, one has blanks around its value, and one
        // is the URXCRC row. The expected lines show that the digest sorts by field, trims the
        // value and leaves that row out.
        for (const auto &[campo, valor] : {std::pair{"VersaoAnterior", "1.03.00"}, {"URXCRC", "ABC"}, {"Versao", " 1.04.01 "}}) {
            ConsultaPrincipal ins(dm, "INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES (:CAMPO, :VALOR)");
            ins.define("CAMPO", QString(campo)).define("VALOR", QString(valor)).executa();
        }
        // Lines: Versao, Versao1.04.01, VersaoAnterior, VersaoAnterior1.03.00.
        QCOMPARE(CalculaURXCRCParametros(dm), QStringLiteral("375150717B4DEECFEEEED22DBF513919DFD7D0E2"));
        // Undoes the deletion and the three inserts, so the table ends as it began.
        dm.CancelaTransacao();
        // Done before dm goes out of scope, and it also sets the condition that the next test
        // needs.
        defineDmPrincipal(nullptr);
    }

    // With no module set, the lookups return false instead of throwing, and each leaves its own
    // marker in the log, so the two failures can be told apart.
    void catalogoSemModuloRegistraEFalha()
    {
        ProgramaTeste p;
        auto config = TConfigApp::criaPrincipal();
        config->CriaArqLog();
        log::instala(config.get());
        QVERIFY(!ExisteTabela("PARAMETROS"));
        QVERIFY(!ExisteCampoTabela("VALOR", "PARAMETROS"));
        log::instala(nullptr);
        const QByteArray log = p.leArquivo("VEKOffline.log");
        QVERIFY(log.contains("{61A7F0D2-9B3E-4C85-B6E1-0F4D8A2C7B59}"));
        QVERIFY(log.contains("{E3C5A2B8-7F14-4D69-8A0B-C2D94E61F7A3}"));
    }

    void digestParametrosPorLinhas()
    {
        // Builds one row by hand. A null QString becomes a null database value while an empty one
        // stays an empty text, so the two cases can be compared below.
        const auto linha = [](const QString &campo, const QString &valor) {
            TURXLinha l;
            l.colunas = {db::Coluna{"CAMPO", "CAMPO", "PARAMETROS", db::Tipo::VarChar, 30, 0, false},
                         db::Coluna{"VALOR", "VALOR", "PARAMETROS", db::Tipo::VarChar, 4000, 0, true}};
            l.valores = {db::Valor(campo), valor.isNull() ? db::Valor() : db::Valor(valor)};
            return l;
        };
        // The same digest as in the database test, which ties the two overloads together. Here the
        // rows are given already in order, because this overload hashes them as they come.
        const QString golden = QStringLiteral("375150717B4DEECFEEEED22DBF513919DFD7D0E2");
        QCOMPARE(CalculaURXCRCParametros({linha("URXCRC", "X"), linha("Versao", "1.04.01"),
                                          linha("VersaoAnterior", "1.03.00")}),
                 golden);
        // The order of the rows counts; a null value is an empty one.
        QVERIFY(CalculaURXCRCParametros({linha("VersaoAnterior", "1.03.00"), linha("Versao", "1.04.01")}) != golden);
        QCOMPARE(CalculaURXCRCParametros({linha("A", QString())}), CalculaURXCRCParametros({linha("A", "")}));
        // A list holding just the URXCRC row gives the digest of no rows at all, which shows that
        // the row is skipped whole, name included.
        QCOMPARE(CalculaURXCRCParametros({linha("URXCRC", "X")}),
                 QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
    }

    // ---- Scrambler ---------------------------------------------------------------------

    void embaralhaTexto()
    {
        // The blank inside the text is scrambled like any other character: nine characters go in
        // and nine come out.
        QCOMPARE(EmbaralhaTexto("Senha 123"), QStringLiteral("îö$}\\+*MR"));
        // Scrambling twice returns the text, but trimmed and in upper case, because that is done
        // before the characters are swapped.
        QCOMPARE(EmbaralhaTexto(EmbaralhaTexto("  Senha 123\t")), QStringLiteral("SENHA 123"));
        // Only ASCII letters change case; characters outside the alphabets go.
        QCOMPARE(EmbaralhaTexto(EmbaralhaTexto(QString("João\u20AC\u4E2D!"))), QStringLiteral("JOãO!"));
        // Symbols alone no longer collapse to the same empty text.
        QVERIFY(!EmbaralhaTexto("!@#").isEmpty());
        QVERIFY(EmbaralhaTexto("!@#") != EmbaralhaTexto("$%&"));
    }

    // Equal length shows that no character is dropped, and the round trip shows that no two
    // characters share one image.
    void embaralhaTextoCobreOTeclado()
    {
        QString teclado;
        // Runs from ! to ~. The lower-case letters are left out because they would come back in
        // upper case and break the comparison.
        for (char16_t c = 0x21; c < 0x7F; ++c)
            if (c < u'a' || c > u'z')
                teclado += QChar(c);
        teclado += QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÜÇáàâãéêíóôõúüç§ªº°¹²³£¢¬´¨");
        const QString embaralhado = EmbaralhaTexto(teclado);
        QCOMPARE(embaralhado.size(), teclado.size());
        QCOMPARE(EmbaralhaTexto(embaralhado), teclado);
        QCOMPARE(EmbaralhaTexto("a b"), EmbaralhaTexto("A B"));
    }
};

// Supplies a main with a QApplication, which the edits, menus and dialogs need. The moc include
// below is required because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestVEKUtils)
#include "test_vekutils.moc"
