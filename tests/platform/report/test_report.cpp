// The printed-page layer: Interleaved 2 of 5 bar codes (module counts,
// refusals, read back by a bar code reader from a PDF page), text that
// shrinks to its box, reports written as PDF with their document
// information, sent to a printer that writes files, and the failures the
// caller is told about.
#include "platform/report/CodigoBarras.h"
#include "platform/report/Pagina.h"
#include "platform/report/Relatorio.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vek::report;

namespace {

// Looks the tool up on the PATH, runs it to its end (at most 60 s) and returns its standard output
// as UTF-8. A missing tool throws with its name, so that it is not mistaken for a tool that
// printed nothing. Callers judge a run by its output alone; the exit code is not passed on.
QString roda(const QString &programa, const QStringList &argumentos)
{
    const QString caminho = QStandardPaths::findExecutable(programa);
    if (caminho.isEmpty())
        throw std::runtime_error(("ferramenta ausente: " + programa).toStdString());
    QProcess p;
    p.start(caminho, argumentos);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page with a bar code in the middle, and optionally a page that throws.
class RelatorioTeste : public Relatorio {
public:
    // Empty draws a page without a bar code, as the tests on text and document information do.
    QString codigo;
    // Width of one module in millimetres: 44 digits make 405 modules, so at 0.33 the code is
    // 133.65 mm wide.
    double modulo = 0.33;
    int total = 1;
    // Index of the page that throws, counted from 0; -1 matches no page.
    int falhaNaPagina = -1;
    // The font sizes that texto() returned, two for each page drawn, in drawing order. Never
    // cleared, so a report drawn twice holds both runs.
    QList<double> tamanhos;

    QString titulo() const override { return QStringLiteral("Teste"); }
    int paginas() const override { return total; }
    void desenhaPagina(Pagina &p, int indice) override
    {
        if (indice == falhaNaPagina)
            throw std::runtime_error("página quebrada");
        p.caixa(QRectF(10, 10, 100, 8), QStringLiteral("01 CAIXA"), QStringLiteral("Página %1").arg(indice + 1));
        if (!codigo.isEmpty()) {
            const CodigoBarrasI25 c(codigo);
            p.codigoBarras(QRectF(20, 40, c.modulos() * modulo, 13), c, modulo);
        }
        // A text too long for its box.
        tamanhos << p.texto(QRectF(10, 70, 30, 5), QStringLiteral("UM TEXTO LONGO DEMAIS PARA CABER NESTA CAIXA"), Fonte{10});
        // Fits its box as it is. With one page this is tamanhos[1], which textoEncolheParaCaber
        // expects to be still 10.
        tamanhos << p.texto(QRectF(10, 80, 100, 5), QStringLiteral("CURTO"), Fonte{10});
    }
};

} // namespace

// Most tests here draw a RelatorioTeste through gravaPdf or imprime, then judge the file from
// outside with the PDF command-line tools, or check the error text and the files left on disk. The
// printer classes hand out one printer for each job and list what was written in arquivos(). Order
// matters for the first slot: Qt Test runs the slots as declared, and that one needs a process in
// which no bar code was built yet.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    // The bar-code library is opened by the first bar code, not with the
    // program: the start up to the login window does without it.
    void zintAbertaNoPrimeiroCodigo()
    {
        // Searches the kernel's list of files mapped into this process. The name is matched
        // without its end, so a library file with a version suffix counts too.
        const auto carregada = [] {
            QFile mapas(QStringLiteral("/proc/self/maps"));
            return mapas.open(QIODevice::ReadOnly) && mapas.readAll().contains("/libzint.so");
        };
        QVERIFY(!carregada());
        const CodigoBarrasI25 c(QStringLiteral("1234"));
        QVERIFY2(c.valido(), qPrintable(c.erro()));
        QVERIFY(carregada());
    }

    void modulos_data()
    {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("codificados");
        QTest::addColumn<int>("modulos");
        // Start (4) + 9 per digit + stop (5), narrow 1 and wide 3.
        QTest::newRow("44 dígitos") << QString(44, u'7') << QString(44, u'7') << 405;
        // 4 + 2 × 9 + 5 = 27. A digit takes 9 modules because two of its five elements are wide: 3
        // × 1 + 2 × 3.
        QTest::newRow("par") << "12" << "12" << 27;
        // Digits are encoded in pairs, one in the bars and the other in the spaces between them,
        // so an odd count gets a leading zero: 4 digits, 4 + 36 + 5 = 45.
        QTest::newRow("ímpar: zero à esquerda") << "123" << "0123" << 45;
    }
    void modulos()
    {
        QFETCH(QString, digitos);
        QFETCH(QString, codificados);
        QFETCH(int, modulos);
        const CodigoBarrasI25 c(digitos);
        QVERIFY2(c.valido(), qPrintable(c.erro()));
        QCOMPARE(c.digitos(), codificados);
        QCOMPARE(c.modulos(), modulos);
        // Sum of the dark widths; the spaces take the rest. For "12" the bars hold 2 modules of
        // the start, 9 of one digit and 4 of the stop: 15 of 27.
        int escuros = 0;
        for (const auto &b : c.barras()) {
            QVERIFY(b.second == 1 || b.second == 3); // narrow or wide, nothing else
            escuros += b.second;
        }
        QVERIFY(escuros > 0 && escuros < modulos);
    }

    void recusaNaoNumericos()
    {
        QVERIFY(!CodigoBarrasI25(QString()).valido());
        const CodigoBarrasI25 c(QStringLiteral("12A4"));
        QVERIFY(!c.valido());
        QVERIFY(c.erro().contains(QStringLiteral("12A4")));
        // A refused code has no bars at all, not those of the digits before the bad character.
        QVERIFY(c.barras().isEmpty());
    }

    // The bar code as printed on an A4 PDF page reads back to its digits.
    void codigoLidoDoPdf_data()
    {
        // The resolution decides how many pixels the reader gets for a narrow bar: 0.33 mm at 150
        // dpi is about 2, 0.254 mm at 300 dpi is 3.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<double>("modulo");
        QTest::addColumn<int>("dpi");
        QTest::newRow("cobrança, 0,33 mm, 150 dpi") << "85640000002501002132309041298000000123360119" << 0.33 << 150;
        QTest::newRow("controle, 0,254 mm, 300 dpi") << "14012345678901230409202300000012301093094521" << 0.254 << 300;
        QTest::newRow("45 dígitos: lido com o zero") << "140123456789012304092023000000008010930945110" << 0.254 << 300;
    }
    void codigoLidoDoPdf()
    {
        QFETCH(QString, codigo);
        QFETCH(double, modulo);
        QFETCH(int, dpi);
        QTemporaryDir pasta;
        const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("codigo.pdf"));
        RelatorioTeste r;
        r.codigo = codigo;
        r.modulo = modulo;
        QString erro;
        QVERIFY2(gravaPdf(r, pdf, {QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("p"), {}}, &erro), qPrintable(erro));
        // Without extension: pdftoppm adds ".png" itself, and -singlefile keeps it from adding a
        // page number.
        const QString png = QDir(pasta.path()).filePath(QStringLiteral("pagina"));
        roda(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, png});
        const QString lido = roda(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png + QStringLiteral(".png")}).trimmed();
        // Compared with the encoded digits, not with the input: the row of 45 digits reads back as
        // 46.
        QCOMPARE(lido, CodigoBarrasI25(codigo).digitos());
    }

    void textoEncolheParaCaber()
    {
        QTemporaryDir pasta;
        RelatorioTeste r;
        // Writing the file is what draws the page and so fills tamanhos; the sizes can be checked
        // only afterwards.
        QVERIFY(gravaPdf(r, QDir(pasta.path()).filePath(QStringLiteral("t.pdf")), {}));
        QCOMPARE(r.tamanhos.size(), 2);
        QVERIFY(r.tamanhos[0] < 10);
        QVERIFY(r.tamanhos[0] >= Fonte{}.minimo);
        QCOMPARE(r.tamanhos[1], 10.0);
    }

    void pdfComInformacoes()
    {
        QTemporaryDir pasta;
        // Neither "sub" nor "pasta" exists yet: gravaPdf has to create the folders on the way.
        const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("sub/pasta/doc.pdf"));
        RelatorioTeste r;
        r.total = 3;
        QString erro;
        QVERIFY2(gravaPdf(r, pdf, {QStringLiteral("Visualização Nota Fiscal"), QStringLiteral("URXQK"),
                                   QStringLiteral("VEKOFFLINE"), QStringLiteral("SECRETARIA")},
                          &erro),
                 qPrintable(erro));
        const QString info = roda(QStringLiteral("pdfinfo"), {pdf});
        // The newline in the pattern pins the end of the value, so a longer title does not match.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Visualização Nota Fiscal\n"))), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+URXQK\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Producer:\\s+VEKOFFLINE\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Author:\\s+SECRETARIA\n"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\n"))));
        const QString texto = roda(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(texto.contains(QStringLiteral("Página 3")));
        // The update that set them is the file's last section: readers that
        // check the cross-reference table accept it.
        QVERIFY(roda(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}).contains(QStringLiteral("VEKOFFLINE")));
    }

    void falhasInformadas()
    {
        QTemporaryDir pasta;
        RelatorioTeste r;
        r.total = 2;
        // The second of two pages fails, so the failure comes in the middle of a document and not
        // at its start.
        r.falhaNaPagina = 1;
        QString erro;
        const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("x.pdf"));
        QVERIFY(!gravaPdf(r, pdf, {}, &erro));
        QVERIFY2(erro.contains(QStringLiteral("página quebrada")), qPrintable(erro));
        QVERIFY(!QFile::exists(pdf)); // nothing half written

        // With no page failing any more, only the path can make the next call fail: no folder can
        // be created under /proc, not even by root.
        r.falhaNaPagina = -1;
        QVERIFY(!gravaPdf(r, QStringLiteral("/proc/sem-acesso/x.pdf"), {}, &erro));
        QVERIFY(!erro.isEmpty());

        // A printer that writes files: every job is a file of its own.
        ImpressoraArquivo impressora(QDir(pasta.path()).filePath(QStringLiteral("fila")));
        QVERIFY(impressora.existeImpressora());
        for (int i = 0; i < 2; ++i) {
            // Both jobs carry the same title, so the count of two files below shows that the
            // second did not replace the first.
            auto p = impressora.impressora(QStringLiteral("Teste"));
            QVERIFY(imprime(r, *p, &erro));
        }
        QCOMPARE(impressora.arquivos().size(), 2);
        QVERIFY(roda(QStringLiteral("pdfinfo"), {impressora.arquivos().last()}).contains(QStringLiteral("A4")));
        r.falhaNaPagina = 0;
        auto p = impressora.impressora(QStringLiteral("Teste"));
        QVERIFY(!imprime(r, *p, &erro));
        QVERIFY(erro.contains(QStringLiteral("página quebrada")));
    }

    // A folder as the printer of last resort: each job under the name given
    // before it, a file already there never overwritten.
    void impressoraPasta()
    {
        QTemporaryDir pasta;
        const QDir dir(pasta.path());
        QFile antigo(dir.filePath(QStringLiteral("VEK_1_DAE.pdf")));
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("anterior");
        antigo.close();
        ImpressoraPasta impressora(dir.filePath(QStringLiteral("PDF/20230904")));
        QVERIFY(impressora.existeImpressora());
        RelatorioTeste r;
        r.total = 1;
        QString erro;
        const QDir saida(impressora.pasta());
        for (const char *nome : {"VEK_1_1a_VIA", "VEK_1_1a_VIA", "VEK_1_2a_VIA"}) {
            // The name has to be set before impressora() is called, as that call hands out the
            // printer for the job.
            impressora.defineNome(QLatin1String(nome));
            auto p = impressora.impressora(QStringLiteral("Teste"));
            QVERIFY(p);
            QVERIFY2(imprime(r, *p, &erro), qPrintable(erro));
        }
        // Sorted by name, "-2.pdf" comes before ".pdf" because '-' sorts before '.'; arquivos()
        // below keeps the order of printing instead.
        QCOMPARE(saida.entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("VEK_1_1a_VIA-2.pdf"), QStringLiteral("VEK_1_1a_VIA.pdf"),
                              QStringLiteral("VEK_1_2a_VIA.pdf")}));
        QCOMPARE(impressora.arquivos(), (QStringList{saida.filePath(QStringLiteral("VEK_1_1a_VIA.pdf")),
                                                     saida.filePath(QStringLiteral("VEK_1_1a_VIA-2.pdf")),
                                                     saida.filePath(QStringLiteral("VEK_1_2a_VIA.pdf"))}));
        // In a folder that holds the name already.
        ImpressoraPasta mesma(pasta.path());
        mesma.defineNome(QStringLiteral("VEK_1_DAE"));
        auto p = mesma.impressora(QStringLiteral("DAE"));
        QVERIFY(imprime(r, *p, &erro));
        QCOMPARE(mesma.arquivos(), QStringList{dir.filePath(QStringLiteral("VEK_1_DAE-2.pdf"))});
        QVERIFY(antigo.open(QIODevice::ReadOnly));
        QCOMPARE(antigo.readAll(), QByteArray("anterior"));
    }
};

// Drawing text needs fonts, and those need a GUI application object, so the variant without GUI
// would not do here.
QTEST_MAIN(TestReport)
#include "test_report.moc"
