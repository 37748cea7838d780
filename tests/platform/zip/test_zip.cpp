// The backup archive layer on real zip files, checked also with unzip.
#include "platform/zip/ArquivoZip.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vek::zip;

namespace {

const QByteArray kSenha = "{E7A3B9C2-5D14-4F6E-8B21-C3A8F0D2B419}";

QString escreve(const QString &pasta, const QString &nome, const QByteArray &dados)
{
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("não gravou %s", qPrintable(caminho));
    f.write(dados);
    return caminho;
}

QByteArray le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray dadosVariados(int tamanho, quint32 semente)
{
    QRandomGenerator g(semente);
    QByteArray b;
    for (int i = 0; i < tamanho; ++i)
        b.append(char(i % 7 == 0 ? g.bounded(256) : 'A' + i % 13));
    return b;
}

int unzip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// An archive written directly with the zip library, with whatever names.
void arquivoComNomes(const QString &destino, const QList<std::pair<QString, QByteArray>> &entradas)
{
    QuaZip zip(destino);
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const auto &[nome, dados] : entradas) {
        QuaZipFile f(&zip);
        QVERIFY(f.open(QIODevice::WriteOnly, QuaZipNewInfo(nome), kSenha.constData(), 0, Z_DEFLATED, 3));
        f.write(dados);
        f.close();
    }
    zip.close();
}

} // namespace

class TestZip : public QObject {
    Q_OBJECT

private slots:
    void idaEVolta()
    {
        QTemporaryDir origem, destino;
        const QByteArray a = dadosVariados(200000, 1), b = dadosVariados(10, 2);
        const QStringList arquivos{escreve(origem.path(), "Emitente.xml", a), escreve(origem.path(), "Vazio.xml", {}),
                                   escreve(origem.path(), "Produtos.xml", b)};
        const QString arquivo = origem.filePath("BKP.vek");
        const QString texto = QStringLiteral("Backup VEKOFFLINE (Padrão Novo) - Versão: 1.04.01 - 17/12/2026 09:00");
        escreveArquivo(arquivo, arquivos, {kSenha, texto, 3});
        QVERIFY(QFile::exists(arquivo));
        QVERIFY(!QFile::exists(arquivo + ".parcial"));
        QCOMPARE(comentario(arquivo), texto);
        QVERIFY(le(arquivo).contains("Padr\xe3o Novo) - Vers\xe3o"));

        // Outside tools agree: the password opens it, no password does not.
        QCOMPARE(unzip({"-P", QString::fromLatin1(kSenha), "-tq", arquivo}), 0);
        QVERIFY(unzip({"-P", "errada", "-tq", arquivo}) != 0);

        const Extracao e = extraiConhecidas(arquivo, kSenha, {"Emitente.xml", "Produtos.xml", "Vazio.xml"},
                                            destino.path());
        QCOMPARE(e.extraidas, (QStringList{"Emitente.xml", "Vazio.xml", "Produtos.xml"}));
        QVERIFY(e.ignoradas.isEmpty());
        QCOMPARE(le(destino.filePath("Emitente.xml")), a);
        QCOMPARE(le(destino.filePath("Produtos.xml")), b);
        QCOMPARE(le(destino.filePath("Vazio.xml")), QByteArray());

        // Each entry's content through the caller's treatment, written as it
        // comes out; a treatment that throws leaves no file behind.
        QTemporaryDir tratados;
        const Extracao t = extraiConhecidas(arquivo, kSenha, {"Emitente.xml", "Produtos.xml"}, tratados.path(), {},
                                            [](const QString &nome, QByteArray c) { return nome.toLatin1() + ":" + c; });
        QCOMPARE(t.extraidas, (QStringList{"Emitente.xml", "Produtos.xml"}));
        QCOMPARE(le(tratados.filePath("Emitente.xml")), "Emitente.xml:" + a);
        QCOMPARE(le(tratados.filePath("Produtos.xml")), "Produtos.xml:" + b);
        QTemporaryDir recusados;
        auto recusa = [](const QString &nome, QByteArray c) {
            if (nome == "Produtos.xml")
                throw std::runtime_error("recusado");
            return c;
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, extraiConhecidas(arquivo, kSenha, {"Emitente.xml", "Produtos.xml"},
                                                                      recusados.path(), {}, recusa));
        QCOMPARE(QDir(recusados.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
    }

    // Many entries come out side by side: each whole and under its name, the
    // treatment called once per entry (from other threads), the progress
    // heard on the caller's thread and growing. When the treatment refuses
    // two entries, the first of them in the archive's order is the error
    // raised, whatever the timing; nothing the call wrote stays, and a file
    // that was in the folder before under a known name stays as it was.
    // A progress listener that throws stops it all the same.
    void variasLadoALado()
    {
        QTemporaryDir origem, destino;
        QStringList arquivos, nomes;
        QList<QByteArray> dados;
        for (int i = 0; i < 8; ++i) {
            nomes << QStringLiteral("T%1.xml").arg(i);
            dados << dadosVariados(200000 + i * 37000, quint32(10 + i));
            arquivos << escreve(origem.path(), nomes.last(), dados.last());
        }
        const QString arquivo = origem.filePath("BKP.vek");
        escreveArquivo(arquivo, arquivos, {kSenha, {}, 3});

        QMutex guarda;
        QStringList tratadas;
        QList<qint64> passos;
        const Qt::HANDLE chamador = QThread::currentThreadId();
        bool progressoNoChamador = true;
        const Extracao e = extraiConhecidas(
            arquivo, kSenha, nomes, destino.path(),
            [&](qint64 feitos, qint64) {
                progressoNoChamador = progressoNoChamador && QThread::currentThreadId() == chamador;
                passos << feitos;
            },
            [&](const QString &nome, QByteArray c) {
                QMutexLocker trava(&guarda);
                tratadas << nome;
                return c;
            });
        QCOMPARE(e.extraidas, nomes);
        for (int i = 0; i < nomes.size(); ++i)
            QCOMPARE(le(destino.filePath(nomes[i])), dados[i]);
        tratadas.sort();
        QCOMPARE(tratadas, nomes);
        QVERIFY(progressoNoChamador);
        QVERIFY(!passos.isEmpty());
        QVERIFY(std::is_sorted(passos.cbegin(), passos.cend()));

        for (int vez = 0; vez < 5; ++vez) {
            QTemporaryDir recusados;
            escreve(recusados.path(), "T7.xml", "de antes");
            auto recusa = [](const QString &nome, QByteArray c) {
                if (nome == "T2.xml" || nome == "T5.xml")
                    throw std::runtime_error(nome.toStdString());
                return c;
            };
            try {
                extraiConhecidas(arquivo, kSenha, nomes, recusados.path(), {}, recusa);
                QFAIL("a recusa não chegou");
            } catch (const std::runtime_error &erro) {
                QCOMPARE(QByteArray(erro.what()), QByteArray("T2.xml"));
            }
            QCOMPARE(QDir(recusados.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"T7.xml"});
            QCOMPARE(le(recusados.filePath("T7.xml")), QByteArray("de antes"));
        }

        // A listener that gives up (a stop asked while the progress shows)
        // ends the extraction with its own error, and nothing stays.
        QTemporaryDir interrompidos;
        auto desiste = [](qint64, qint64) { throw std::runtime_error("parou"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 extraiConhecidas(arquivo, kSenha, nomes, interrompidos.path(), desiste, {}));
        QCOMPARE(QDir(interrompidos.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
    }

    // Only exact known names come out, into the caller's folder; names with
    // folders, "..", or absolute paths are passed over.
    void nomesDeForaNaoSaem()
    {
        QTemporaryDir tmp;
        const QString pasta = tmp.filePath("extrai/dentro");
        QVERIFY(QDir().mkpath(pasta));
        const QString arquivo = tmp.filePath("forjado.zip");
        const QString absoluto = tmp.filePath("absoluto.xml");
        arquivoComNomes(arquivo, {{"../Emitente.xml", "fora"},
                                  {"../../fora.xml", "fora"},
                                  {absoluto, "fora"},
                                  {"sub/Produtos.xml", "fora"},
                                  {"Emitente.xml", "dentro"}});
        const Extracao e = extraiConhecidas(arquivo, kSenha, {"Emitente.xml", "Produtos.xml"}, pasta);
        QCOMPARE(e.extraidas, QStringList{"Emitente.xml"});
        QCOMPARE(e.ignoradas.size(), 4);
        QCOMPARE(le(QDir(pasta).filePath("Emitente.xml")), QByteArray("dentro"));
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"Emitente.xml"});
        QVERIFY(!QFile::exists(tmp.filePath("extrai/Emitente.xml")));
        QVERIFY(!QFile::exists(tmp.filePath("fora.xml")));
        QVERIFY(!QFile::exists(absoluto));
    }

    // Whatever is wrong with the archive, an error and no file left behind.
    void arquivosRuins_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("não é zip") << "texto";
        QTest::newRow("senha errada") << "senha";
        QTest::newRow("dados danificados") << "danificado";
        QTest::newRow("cortado") << "cortado";
    }
    void arquivosRuins()
    {
        QFETCH(QString, caso);
        QTemporaryDir origem, destino;
        const QString arquivo = origem.filePath("BKP.vek");
        escreveArquivo(arquivo,
                       {escreve(origem.path(), "Emitente.xml", "primeiro"),
                        escreve(origem.path(), "Produtos.xml", dadosVariados(50000, 3))},
                       {kSenha, {}, 3});
        QByteArray senha = kSenha;
        QByteArray bytes = le(arquivo);
        if (caso == "texto")
            bytes = "isto não é um arquivo zip";
        else if (caso == "senha")
            senha = "outra";
        else if (caso == "danificado") {
            const int i = bytes.indexOf("Produtos.xml") + 200;
            for (int k = 0; k < 64; ++k)
                bytes[i + k] = char(bytes[i + k] ^ 0x5A);
        } else
            bytes.truncate(bytes.size() / 2);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        QVERIFY_THROWS_EXCEPTION(ErroZip, extraiConhecidas(arquivo, senha, {"Emitente.xml", "Produtos.xml"},
                                                           destino.path()));
        QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    // Files deflated ahead of time go into the archive as they were handed:
    // unzip opens them with the password (its check of the encryption header
    // and of the CRC), a wrong password does not, and the layer's own reading
    // gives the bytes back. A file changed after it was handed, or handed at
    // another level, is deflated again from what it holds, and an empty one
    // passes too.
    void compressaoAntecipada()
    {
        QTemporaryDir origem, destino;
        const QByteArray a = dadosVariados(300000, 3), b = dadosVariados(5000, 4), c = dadosVariados(70000, 5);
        const QStringList arquivos{escreve(origem.path(), "Emitente.xml", a), escreve(origem.path(), "Produtos.xml", b),
                                   escreve(origem.path(), "Usuarios.xml", c), escreve(origem.path(), "Vazio.xml", {})};
        antecipaCompressao(arquivos[0], a, 3);
        antecipaCompressao(arquivos[1], dadosVariados(5000, 99), 3); // not what the file holds
        antecipaCompressao(arquivos[2], c, 6);                       // another level
        antecipaCompressao(arquivos[3], {}, 3);
        const QString arquivo = origem.filePath("BKP.vek");
        escreveArquivo(arquivo, arquivos, {kSenha, QStringLiteral("comentário"), 3});

        QCOMPARE(unzip({"-P", QString::fromLatin1(kSenha), "-tq", arquivo}), 0);
        QVERIFY(unzip({"-P", "errada", "-tq", arquivo}) != 0);
        const QStringList nomes{"Emitente.xml", "Produtos.xml", "Usuarios.xml", "Vazio.xml"};
        QCOMPARE(extraiConhecidas(arquivo, kSenha, nomes, destino.path()).extraidas, nomes);
        QCOMPARE(le(destino.filePath("Emitente.xml")), a);
        QCOMPARE(le(destino.filePath("Produtos.xml")), b);
        QCOMPARE(le(destino.filePath("Usuarios.xml")), c);
        QCOMPARE(le(destino.filePath("Vazio.xml")), QByteArray());
        QCOMPARE(comentario(arquivo), QStringLiteral("comentário"));

        // The same bytes stored at level 3 either way: as small as the
        // archive deflated here.
        QTemporaryDir outra;
        const QString semAntecipar = outra.filePath("BKP.vek");
        escreveArquivo(semAntecipar, {arquivos[0]}, {kSenha, {}, 3});
        const QString soAntecipada = outra.filePath("BKP2.vek");
        antecipaCompressao(arquivos[0], a, 3);
        escreveArquivo(soAntecipada, {arquivos[0]}, {kSenha, {}, 3});
        QVERIFY(QFileInfo(soAntecipada).size() <= QFileInfo(semAntecipar).size() + 64);
    }

    // A failed write leaves nothing under the final name.
    void gravacaoQueFalhaNaoDeixaArquivo()
    {
        QTemporaryDir tmp;
        const QString arquivo = tmp.filePath("BKP.vek");
        QVERIFY_THROWS_EXCEPTION(ErroZip, escreveArquivo(arquivo, {tmp.filePath("nao-existe.xml")}, {kSenha, {}, 3}));
        QVERIFY(!QFile::exists(arquivo));
        QVERIFY(!QFile::exists(arquivo + ".parcial"));
        QVERIFY_THROWS_EXCEPTION(ErroZip, escreveArquivo(tmp.filePath("sem/pasta/BKP.vek"),
                                                          {escreve(tmp.path(), "a.xml", "x")}, {kSenha, {}, 3}));
    }
};

QTEST_GUILESS_MAIN(TestZip)
#include "test_zip.moc"
