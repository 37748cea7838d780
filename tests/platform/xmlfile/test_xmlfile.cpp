#include "platform/xmlfile/DocumentoXml.h"
#include "platform/xmlfile/LimitesXml.h"
#include "Xmllint.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vek;
using testes::xmllintAceita;

namespace {

// <r><t>texto</t><c>cdata</c></r> written, read back and written again.
xml::Elemento idaEVolta(const QString &valor, QByteArray *bytes = nullptr)
{
    const QString fonte = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\r\n<t>") + xml::texto(valor) + QStringLiteral("</t>\r\n<c>")
        + xml::cdata(valor) + QStringLiteral("</c>\t\r\n</r>");
    const xml::Elemento raiz = xml::le(xml::paraLatin1(fonte));
    if (bytes)
        *bytes = xml::serializa(raiz);
    return raiz;
}

} // namespace

class TestXmlFile : public QObject {
    Q_OBJECT

private slots:
    // Whatever a user types comes back intact from a plain element and from
    // a CDATA one, the file is well-formed for an outside parser, and
    // writing what was read gives the same bytes again.
    void textoIntacto_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::newRow("e comercial") << QStringLiteral("FERRO & AÇO LTDA");
        QTest::newRow("marcação") << QStringLiteral("<b>1 < 2 > 0</b> \"aspas\" 'apóstrofo'");
        QTest::newRow("fim de cdata") << QStringLiteral("A ]]> B ]]]]> C ]]");
        QTest::newRow("injeção") << QStringLiteral("]]></nome><cpfCnpj>0</cpfCnpj><nome><![CDATA[");
        QTest::newRow("fora do latin1") << QStringLiteral("PREÇO € 10 “NOVO” – 😀");
        QTest::newRow("acentos") << QStringLiteral("AÇÚCAR MASCAVO ÇÃÕ ÿ");
        QTest::newRow("quebras") << QStringLiteral("LINHA 1\r\nLINHA 2\tTAB");
        QTest::newRow("vazio") << QString();
        QTest::newRow("brancos") << QStringLiteral("   ");
    }
    void textoIntacto()
    {
        QFETCH(QString, valor);
        QByteArray bytes;
        const xml::Elemento raiz = idaEVolta(valor, &bytes);
        QCOMPARE(raiz.textoEm(QStringLiteral("t")), valor);
        QCOMPARE(raiz.textoEm(QStringLiteral("c")), valor);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\r\n"));
        QCOMPARE(xml::serializa(xml::le(bytes)), bytes);
        QVERIFY2(xmllintAceita(bytes), bytes.constData());
    }

    // Control characters XML cannot carry are left out; the rest stays.
    void controlesForaDoXml()
    {
        const QString valor = QStringLiteral("A") + QChar(1) + QStringLiteral("B") + QChar(0x1F) + QStringLiteral("C");
        const xml::Elemento raiz = idaEVolta(valor);
        QCOMPARE(raiz.textoEm(QStringLiteral("t")), QStringLiteral("ABC"));
        QCOMPARE(raiz.textoEm(QStringLiteral("c")), QStringLiteral("ABC"));
    }

    // The file is ISO-8859-1: "ç" is the single byte E7; the layout is one
    // element per line, indented, CR LF, empty elements as two tags.
    void formaDosBytes()
    {
        const xml::Elemento raiz = xml::le(xml::paraLatin1(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>ç</b><c></c><d><e/></d></a>")));
        const QByteArray bytes = xml::serializa(raiz);
        QCOMPARE(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>\r\n  <b>\xE7</b>\r\n"
                                   "  <c></c>\r\n  <d>\r\n    <e></e>\r\n  </d>\r\n</a>\r\n"));
        // Read back through the declaration's encoding.
        QCOMPARE(xml::le(bytes).textoEm(QStringLiteral("b")), QStringLiteral("ç"));
    }

    void caminhos()
    {
        const xml::Elemento raiz = xml::le("<arquivo><cabecalho><protocolo><numero>12</numero></protocolo>"
                                           "</cabecalho></arquivo>");
        QCOMPARE(raiz.nome(), QStringLiteral("arquivo"));
        QCOMPARE(raiz.textoEm(QStringLiteral("cabecalho/protocolo/numero")), QStringLiteral("12"));
        QCOMPARE(raiz.textoEm(QStringLiteral("cabecalho/protocolo/data")), QString());
        QVERIFY(!raiz.caminho(QStringLiteral("dados/vek")));
    }

    void malFormado_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("e comercial cru") << QByteArray("<a>FERRO & ACO</a>");
        QTest::newRow("fecha errado") << QByteArray("<a><b></a></b>");
        QTest::newRow("vazio") << QByteArray();
        QTest::newRow("duas raízes") << QByteArray("<a></a><b></b>");
        QTest::newRow("dtd") << QByteArray("<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>");
    }
    void malFormado()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(xml::ErroXml, xml::le(bytes));
    }

    // Outside documents beyond the limits are refused at once, with the
    // limit in the message; up to them they read as any other.
    void limites_data()
    {
        QTest::addColumn<int>("niveis");
        QTest::addColumn<qint64>("brancos"); // after the root
        QTest::addColumn<QString>("recusa"); // empty: read
        const QString fundo = QStringLiteral("aninha mais de 100 níveis");
        QTest::newRow("100 níveis") << 100 << qint64(0) << QString();
        QTest::newRow("101 níveis") << 101 << qint64(0) << fundo;
        QTest::newRow("200 mil níveis") << 200000 << qint64(0) << fundo;
        QTest::newRow("um byte além do tamanho") << 3 << xml::kMaximoBytes - 41 << QStringLiteral("passa de 16 MB");
    }
    void limites()
    {
        QFETCH(int, niveis);
        QFETCH(qint64, brancos);
        QFETCH(QString, recusa);
        QByteArray bytes = QByteArrayLiteral("<?xml version=\"1.0\"?>"); // 21 bytes, and 21 more for 3 levels
        bytes += QByteArrayLiteral("<a>").repeated(niveis) + QByteArrayLiteral("</a>").repeated(niveis);
        bytes += QByteArray(brancos, ' ');
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("VEK1.xml"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        if (recusa.isEmpty()) {
            QCOMPARE(xml::le(bytes).nome(), QStringLiteral("a"));
            QCOMPARE(xml::leArquivo(arquivo).nome(), QStringLiteral("a"));
            return;
        }
        for (int i = 0; i < 2; ++i) {
            try {
                i == 0 ? xml::le(bytes) : xml::leArquivo(arquivo);
                QFAIL("lido além do limite");
            } catch (const xml::ErroXml &e) {
                QVERIFY2(e.mensagem().contains(recusa), qPrintable(e.mensagem()));
            }
        }
    }

    // A file is refused by its size before it is read, and what is no
    // regular file in a file's place (it has no size) is refused too.
    void arquivoRecusadoSemLer()
    {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("VEK1.xml"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(64) * 1024 * 1024)); // sparse: no byte written
        f.close();
        try {
            xml::leArquivo(arquivo);
            QFAIL("lido além do limite");
        } catch (const xml::ErroXml &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("passa de 16 MB")) && e.mensagem().contains(arquivo),
                     qPrintable(e.mensagem()));
        }
        // A device, and a FIFO with no writer (its open would wait for one).
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), pasta.filePath(QStringLiteral("VEK2.xml"))));
        QCOMPARE(::mkfifo(QFile::encodeName(pasta.filePath(QStringLiteral("VEK3.xml"))).constData(), 0600), 0);
        for (const char *nome : {"VEK2.xml", "VEK3.xml"}) {
            try {
                xml::leArquivo(pasta.filePath(QLatin1String(nome)));
                QFAIL("lido sem ser arquivo comum");
            } catch (const xml::ErroXml &e) {
                QVERIFY2(e.mensagem().contains(QStringLiteral("não é um arquivo comum")), qPrintable(e.mensagem()));
            }
        }
    }

    // Written under a temporary name and renamed: a file in place is
    // replaced whole; a folder that cannot be written leaves nothing.
    void gravacao()
    {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("VEK1.xml"));
        xml::gravaArquivo(arquivo, "<a>1</a>");
        xml::gravaArquivo(arquivo, "<a>2</a>");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<a>2</a>"));
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("VEK1.xml")});
        QVERIFY_THROWS_EXCEPTION(xml::ErroXml,
                                 xml::gravaArquivo(pasta.filePath(QStringLiteral("falta/VEK2.xml")), "<a/>"));
    }
};

QTEST_GUILESS_MAIN(TestXmlFile)
#include "test_xmlfile.moc"
