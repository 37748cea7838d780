/*
 * Checks the validation of state registrations: the real library's rule for the state QK, then the
 * loader that finds, opens and replaces that library. The rule tests share one real library opened
 * at the start, while the loader tests use their own objects or the default library behind the
 * free function. VEKOFFLINE_HOME points to an empty temporary folder for the whole run, so a test
 * decides what the program folder holds. The default library outlives a test, so one that swaps it
 * or makes its load fail must leave the real one loaded for the next.
 */
#include "core/URXFWUtils.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

using namespace vek;
using inscricao::BibliotecaInscricao;

namespace {

// The build gives the path of the library file, but the loader takes folders to search.
QString pastaDe(const char *arquivo) { return QFileInfo(QString::fromUtf8(arquivo)).absolutePath(); }

// Puts a copy of `origem` under the library's name into `pasta`.
void instala(const QString &origem, const QString &pasta)
{
    const QString destino = QDir(pasta).filePath(inscricao::nomeBiblioteca());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first. With no earlier copy
    // the removal just returns false.
    QFile::remove(destino);
    QVERIFY(QFile::copy(origem, destino));
}

} // namespace

class TesteInscricao : public QObject {
    Q_OBJECT
    QTemporaryDir m_programa; // the program folder: empty unless a test fills it
    // Value of VEKOFFLINE_HOME before the run, put back by cleanupTestCase.
    QByteArray m_homeAnterior;
    // Loaded once from the folder of the real library and used by the rule tests. It is separate
    // from the default library, so the loader tests don't disturb it.
    BibliotecaInscricao m_real;

private slots:
    void initTestCase()
    {
        QVERIFY(m_programa.isValid());
        m_homeAnterior = qgetenv("VEKOFFLINE_HOME");
        // Must come before any load that uses the usual folders, as the program folder is taken
        // from this variable.
        qputenv("VEKOFFLINE_HOME", m_programa.path().toUtf8());
        QVERIFY2(m_real.carrega({pastaDe(BIBLIOTECA_REAL)}), qPrintable(m_real.erro()));
    }
    void cleanupTestCase()
    {
        // qgetenv gives an empty array for an unset variable as well, so an empty value is put
        // back as unset.
        if (m_homeAnterior.isEmpty())
            qunsetenv("VEKOFFLINE_HOME");
        else
            qputenv("VEKOFFLINE_HOME", m_homeAnterior);
    }
    // Qt Test runs this after each test and each data row, so a library put in the program folder
    // never reaches the next one. One test also calls it halfway to empty the folder.
    void cleanup() { QFile::remove(QDir(m_programa.path()).filePath(inscricao::nomeBiblioteca())); }

    // ---- the rule of the library

    void regraQK_data()
    {
        // Results expected here: 0 accepted, 1 not exactly nine plain digits, 2 wrong check digit,
        // 3 a state other than QK.
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<int>("resultado");
        // 1*9+2*8+...+8*2 = 156, remainder 2, digit 9
        QTest::newRow("válida") << "123456789" << "QK" << 0;
        // Same first eight digits as the row above, so the digit due is still 9 and 0 is refused.
        QTest::newRow("dígito errado") << "123456780" << "QK" << 2;
        // 1*9+1*2 = 11, remainder 0. 11-0 would be 11, which is not a digit, so it becomes 0.
        QTest::newRow("resto 0 dá dígito 0") << "100000010" << "QK" << 0;
        QTest::newRow("resto 0 não dá 1") << "100000011" << "QK" << 2;
        // 1*9+7*2 = 23, remainder 1. 11-1 would be 10, which also becomes 0.
        QTest::newRow("resto 1 dá dígito 0") << "100000070" << "QK" << 0;
        QTest::newRow("resto 1 não dá 10 nem 1") << "100000071" << "QK" << 2;
        // 1*9+6*2 = 21, remainder 10, digit 11-10 = 1: the lowest digit reached by plain
        // subtraction.
        QTest::newRow("resto 10 dá dígito 1") << "100000061" << "QK" << 0;
        // Sum 0, remainder 0, digit 0: the rule has no exception for a number made only of zeros.
        QTest::newRow("zeros") << "000000000" << "QK" << 0;
        QTest::newRow("oito dígitos") << "12345678" << "QK" << 1;
        QTest::newRow("dez dígitos") << "1234567890" << "QK" << 1;
        QTest::newRow("vazia") << "" << "QK" << 1;
        QTest::newRow("branco à esquerda não é removido") << " 123456789" << "QK" << 1;
        QTest::newRow("branco à direita não é removido") << "123456789 " << "QK" << 1;
        QTest::newRow("máscara") << "12.345.678-9" << "QK" << 1;
        QTest::newRow("letra") << "12345678X" << "QK" << 1;
        // The last character is a nine in Arabic-Indic script. Unicode counts it as a digit, but
        // only 0 to 9 in ASCII may pass.
        QTest::newRow("dígito de outra escrita") << QString::fromUtf8("12345678٩") << "QK" << 1;
        // The number is valid in these four rows, so the 3 comes from the state alone. It must
        // match exactly: case and blanks count.
        QTest::newRow("outra UF") << "123456789" << "SP" << 3;
        QTest::newRow("UF minúscula") << "123456789" << "qk" << 3;
        QTest::newRow("UF com branco") << "123456789" << "QK " << 3;
        QTest::newRow("UF vazia") << "123456789" << "" << 3;
    }
    void regraQK()
    {
        QFETCH(QString, inscricao);
        QFETCH(QString, uf);
        QFETCH(int, resultado);
        QCOMPARE(m_real.Consiste(inscricao, uf), resultado);
    }

    void argumentoNuloNaoDerruba()
    {
        // Calls the exported function directly, because Consiste takes QStrings and this test
        // needs a null pointer to reach the library.
        QLibrary biblioteca(QString::fromUtf8(BIBLIOTECA_REAL));
        auto f = reinterpret_cast<int (*)(const char *, const char *)>(biblioteca.resolve("ConsisteInscricaoEstadual"));
        QVERIFY(f);
        QCOMPARE(f(nullptr, "QK"), 4);
        QCOMPARE(f("123456789", nullptr), 4);
    }

    // The library's digit agrees with the project's own modulus-11 check
    // (weights 2..9 from the right are 9..2 from the left over eight digits).
    void mesmoDigitoQueOModulo11DoProjeto()
    {
        int validas = 0;
        // The step spreads the sample over the whole range: 0, 99991, ... 99991000 are 1001
        // prefixes, each tried with ten digits.
        for (qint64 prefixo = 0; prefixo < 100000000; prefixo += 99991) {
            // Pads to eight digits, so 99991 becomes "00099991" and the weights fall on the right
            // places.
            const QString base = QStringLiteral("%1").arg(prefixo, 8, 10, QLatin1Char('0'));
            for (int d = 0; d <= 9; ++d) {
                const QString numero = base + QString::number(d);
                const bool esperado = TURXUtils::VerificaDVModulo11(numero, 9);
                // Fails on a disagreement in either direction, and the message is the number that
                // caused it.
                if (esperado != (m_real.Consiste(numero, QStringLiteral("QK")) == 0))
                    QFAIL(qPrintable(numero));
                validas += esperado;
            }
        }
        QCOMPARE(validas, 1001); // exactly one digit per prefix
    }

    // ---- the loader

    void argumentosChegamSemAlteracao_data()
    {
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("brancos") << " 12345 678 " << QByteArray(" 12345 678 ");
        // Each accented letter must arrive as one byte. The literal is split because "\xC912"
        // would read the 12 as part of the hex escape.
        QTest::newRow("Windows-1252") << QString::fromUtf8("ÁÉ12") << QByteArray("\xC1\xC9" "12");
        // Must arrive as an empty string and not as a null pointer, for which the echo library
        // would store "(nulo)".
        QTest::newRow("vazia") << "" << QByteArray();
    }
    void argumentosChegamSemAlteracao()
    {
        QFETCH(QString, inscricao);
        QFETCH(QByteArray, bytes);
        QTemporaryDir pasta;
        instala(QString::fromUtf8(BIBLIOTECA_ECO), pasta.path());
        BibliotecaInscricao b;
        QVERIFY2(b.carrega({pasta.path()}), qPrintable(b.erro()));
        // 77 is the fixed answer of the echo library, so it shows that this library was the one
        // called.
        QCOMPARE(b.Consiste(inscricao, QStringLiteral("QK")), 77);
        // Opening the same path again gives the image already in memory, so the two functions read
        // the very buffers that Consiste has just filled.
        QLibrary eco(b.caminho());
        auto ultimaInscricao = reinterpret_cast<const char *(*)()>(eco.resolve("UltimaInscricao"));
        auto ultimaUf = reinterpret_cast<const char *(*)()>(eco.resolve("UltimaUf"));
        QVERIFY(ultimaInscricao && ultimaUf);
        QCOMPARE(QByteArray(ultimaInscricao()), bytes);
        QCOMPARE(QByteArray(ultimaUf()), QByteArray("QK"));
    }

    // The start-up load looks in the program folder first, then beside the
    // executable (where the build puts the library).
    void pastaDoProgramaAntesDaDoExecutavel()
    {
        // Records the dialogs shown while it lives. Neither load below may show one.
        dialogs::DialogosRoteirizados roteiro;
        QCOMPARE(inscricao::pastasBiblioteca(),
                 QStringList({QDir(m_programa.path()).absolutePath(), QCoreApplication::applicationDirPath()}));

        // Both folders now hold a library of the same name, and the answer tells which was loaded:
        // 77 from the echo, 0 from the real one.
        instala(QString::fromUtf8(BIBLIOTECA_ECO), m_programa.path());
        QVERIFY(inscricao::carregaBibliotecaInscricao());
        QCOMPARE(ConsisteInscricaoEstadual(QStringLiteral("123456789"), QStringLiteral("QK")), 77);

        // With the program folder empty, the second load has to fall back to the executable's
        // folder.
        cleanup();
        QVERIFY(inscricao::carregaBibliotecaInscricao());
        QCOMPARE(inscricao::bibliotecaPadrao().caminho(),
                 QDir(QCoreApplication::applicationDirPath()).filePath(inscricao::nomeBiblioteca()));
        // 0 instead of 77 proves that the new load replaced the echo library. It also leaves the
        // real one as default for the tests that follow.
        QCOMPARE(ConsisteInscricaoEstadual(QStringLiteral("123456789"), QStringLiteral("QK")), 0);
        QVERIFY(roteiro.mostradas().isEmpty());
    }

    void falhaAoCarregarAvisaERecusa_data()
    {
        QTest::addColumn<QString>("origem"); // empty: no file at all; "texto": not a library
        QTest::addColumn<QString>("trecho");
        // The three ways a load can fail, each with its own words in the message: no file, a file
        // that won't load, and a library without the function.
        QTest::newRow("ausente") << "" << "não encontrada: libDllInscE32.so";
        QTest::newRow("não é biblioteca") << "texto" << "Não foi possível carregar";
        QTest::newRow("sem a função") << QString::fromUtf8(BIBLIOTECA_SEM_FUNCAO)
                                      << "não contém a função ConsisteInscricaoEstadual";
    }
    void falhaAoCarregarAvisaERecusa()
    {
        QFETCH(QString, origem);
        QFETCH(QString, trecho);
        QTemporaryDir pasta;
        if (origem == QLatin1String("texto")) {
            QFile f(QDir(pasta.path()).filePath(inscricao::nomeBiblioteca()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("não sou uma biblioteca\n");
        } else if (!origem.isEmpty()) {
            instala(origem, pasta.path());
        }

        dialogs::DialogosRoteirizados roteiro;
        // The failed load must also drop the default library loaded by earlier tests, or the check
        // further down would still answer 0.
        QVERIFY(!inscricao::carregaBibliotecaInscricao({pasta.path()}));
        QCOMPARE(roteiro.mostradas().size(), 1);
        const dialogs::Mensagem m = roteiro.mostradas().first();
        QCOMPARE(m.tipo, dialogs::Tipo::Erro);
        QVERIFY2(m.texto.contains(trecho), qPrintable(m.texto));
        // The message has to name the folder searched.
        QVERIFY2(m.texto.contains(pasta.path()), qPrintable(m.texto));
        QVERIFY(m.texto.contains(QStringLiteral("toda inscrição estadual informada será recusada")));
        // Without the library nothing passes, and nothing is loaded behind
        // the user's back.
        QCOMPARE(ConsisteInscricaoEstadual(QStringLiteral("123456789"), QStringLiteral("QK")),
                 inscricao::SemBiblioteca);
        // Still one dialog: the refused check neither warns again nor goes looking beside the
        // executable, where a good library exists.
        QCOMPARE(roteiro.mostradas().size(), 1);

        // Loads the real library again, since later tests and data rows use the same default.
        QVERIFY(inscricao::carregaBibliotecaInscricao());
    }

    void carregaNoPrimeiroUso()
    {
        // No call to carrega here: the first Consiste loads the library by itself from the usual
        // folders. The program folder is empty, so it comes from beside the executable.
        BibliotecaInscricao b;
        QVERIFY(!b.carregada());
        QCOMPARE(b.Consiste(QStringLiteral("123456789"), QStringLiteral("QK")), 0);
        QVERIFY(b.carregada());
        QCOMPARE(QFileInfo(b.caminho()).absolutePath(), QCoreApplication::applicationDirPath());
    }

    void substituivelNosTestes()
    {
        {
            // Takes the place of the default library until the end of this block. It answers 9
            // unless a registration was given its own result, and it receives the text with its
            // blanks intact.
            inscricao::VerificadorInscricaoRoteirizado fake(9);
            fake.responde(QStringLiteral(" 1 "), 0);
            QCOMPARE(ConsisteInscricaoEstadual(QStringLiteral(" 1 "), QStringLiteral("QK")), 0);
            QCOMPARE(ConsisteInscricaoEstadual(QStringLiteral("123456789"), QStringLiteral("QK")), 9);
            QCOMPARE(fake.chamadas().size(), 2);
            QCOMPARE(fake.chamadas().first().inscricao, QStringLiteral(" 1 "));
            QCOMPARE(fake.chamadas().first().uf, QStringLiteral("QK"));
        }
        // With the fake gone, the real library answers again.
        QCOMPARE(ConsisteInscricaoEstadual(QStringLiteral("123456789"), QStringLiteral("QK")), 0);
    }
};

QTEST_GUILESS_MAIN(TesteInscricao)
#include "test_inscricao.moc"
