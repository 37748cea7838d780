// The transmission run against the stand-in transmitter (transmissor_falso):
// protocols recorded per invoice, unavailable protocols, a transmitter that
// is missing or has blanks in its path, bad files that cost only their
// invoice, and the run lock between terminals.
#include "AmbienteArquivosTroca.h"
#include "exchange/VEKTransmissaoNotas.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vek;
using namespace testes;
using R = TTransmissaoNotas::Resultado;

namespace {

QString transmissorFalso() { return qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/transmissor_falso"); }

struct Execucao {
    R resultado;
    QStringList linhas;
    QList<QPair<int, int>> progresso; // (maximum, position); maximum 0: busy
};

struct AmbienteTransmissao : AmbienteArquivosTroca {
    QTemporaryDir pastaArgs;
    QString arquivoArgs = pastaArgs.filePath(QStringLiteral("args.txt"));

    AmbienteTransmissao()
    {
        defineTransmissor(transmissorFalso());
        qputenv("VEK_TRANSMISSOR_FALSO", QByteArray());
    }
    ~AmbienteTransmissao() { qunsetenv("VEK_TRANSMISSOR_FALSO"); }

    // Invoice and number row of that status (2 issued, 3 cancelled).
    void nota(int n, int status)
    {
        d->nota({.codEmitente = emi, .numero = DadosTeste::numero9(n), .status = status});
        d->numeros({.codEmitente = emi, .primeiro = n, .ultimo = n, .status = status, .dataSolicitacao = QDate(2023, 1, 2)});
    }
    Execucao transmite(const QString &diretivas = {})
    {
        qputenv("VEK_TRANSMISSOR_FALSO", (QStringLiteral("argumentos=") + arquivoArgs + u';' + diretivas).toUtf8());
        TTransmissaoNotas t(&dm, &gera, &nf, &seq);
        t.DefineEspera({});
        Execucao e;
        t.DefineObservador({.limpa = [&] { e.linhas.clear(); },
                            .linha = [&](const QString &l) { e.linhas << l; },
                            .progresso = [&](int m, int p) { e.progresso.append({m, p}); }});
        e.resultado = t.Transmite();
        return e;
    }
    qint64 statusNota(int n)
    {
        return valor("SELECT COD_STATUS FROM NOTA_FISCAL WHERE NUMERO_NOTA = :N AND COD_EMITENTE = :E",
                     {{"N", DadosTeste::numero9(n)}, {"E", emi}})
            .inteiro();
    }
    qint64 statusNumero(int n)
    {
        return valor("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = :N AND COD_EMITENTE = :E",
                     {{"N", DadosTeste::numero9(n)}, {"E", emi}})
            .inteiro();
    }
    QString protocolo(int n)
    {
        return valor("SELECT PROTOCOLO_ENVIO_CORVIX FROM NOTA_FISCAL WHERE NUMERO_NOTA = :N AND COD_EMITENTE = :E",
                     {{"N", DadosTeste::numero9(n)}, {"E", emi}})
            .texto();
    }
    QDate dataLivre()
    {
        return valor("SELECT MIN(DATA_ALTERACAO) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 1 AND COD_EMITENTE = :E",
                     {{"E", emi}})
            .data();
    }
    bool transmissorRodou() const { return QFile::exists(arquivoArgs); }
    QStringList argumentos() const
    {
        QFile f(arquivoArgs);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n') : QStringList();
    }
    QStringList textos() const
    {
        QStringList t;
        for (const auto &m : roteiro.mostradas())
            t << m.texto;
        return t;
    }
};

const QString kFim = QStringLiteral("Processo finalizado com sucesso.");

} // namespace

class TestTransmissao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Both files get a protocol: the issued invoice becomes 5 and the
    // cancelled one 6, their numbers too; the protocol loses its dots and
    // hyphens; the free numbers are dated today; Temp is gone.
    void protocolosGravados()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        a.nota(2, 3);
        a.d->numeros({.codEmitente = a.emi, .primeiro = 3, .ultimo = 5, .status = 1, .dataSolicitacao = QDate(2023, 1, 2)});
        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::Concluida);
        QCOMPARE(a.statusNota(1), 5);
        QCOMPARE(a.statusNota(2), 6);
        QCOMPARE(a.statusNumero(1), 5);
        QCOMPARE(a.statusNumero(2), 6);
        QCOMPARE(a.protocolo(1), QStringLiteral("9000000001"));
        QCOMPARE(e.linhas,
                 (QStringList{"VERIFICANDO ARQUIVOS PENDENTES PARA TRANSMISSÃO. POR FAVOR AGUARDE!",
                              "Gerando lista de arquivos para transmitir. Por favor aguarde!", "",
                              "NOTA: 000000001 - PROTOCOLO DE TRANSMISSÃO:. 9000000001 - DATA HORA:. 04/09/2023 10:31:01.",
                              "", kFim, "",
                              "NOTA: 000000002 - PROTOCOLO DE TRANSMISSÃO:. 9000000002 - DATA HORA:. 04/09/2023 10:31:02.",
                              "", kFim}));
        QCOMPARE(a.dataLivre(), kAgora.date());
        // The bar moves while the files are written, is busy while the
        // transmitter runs, moves again while protocols are read, ends full.
        const QList<QPair<int, int>> passos{{0, 0}, {2, 1}, {2, 2}, {2, 0}, {0, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 2}};
        QCOMPARE(e.progresso, passos);
        QVERIFY(a.arquivosTemp().isEmpty());
        QVERIFY(!QDir(a.p.pasta() + "/Temp").exists());
        QVERIFY(a.textos().isEmpty());
        QCOMPARE(a.cabecalho(a.valor("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE NUMERO_NOTA = '000000001'").texto(),
                             "DATA_HORA_PROTOCOLO")
                     .dataHora(),
                 QDateTime(QDate(2023, 9, 4), QTime(10, 31, 1)));

        // Nothing pending any more: the message, and no transmitter run.
        QFile::remove(a.arquivoArgs);
        const Execucao nada = a.transmite();
        QCOMPARE(nada.resultado, R::SemPendentes);
        QCOMPARE(a.textos(), QStringList{"Não existem arquivos pendentes de transmissão."});
        QVERIFY(!a.transmissorRodou());
    }

    // The second file comes back without a protocol: its invoice is shown
    // as unavailable and stays pending; the free numbers are not dated.
    void arquivoSemProtocolo()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        a.nota(2, 2);
        a.d->numeros({.codEmitente = a.emi, .primeiro = 3, .ultimo = 3, .status = 1, .dataSolicitacao = QDate(2023, 1, 2)});
        const Execucao e = a.transmite(QStringLiteral("pula=2"));
        QCOMPARE(e.resultado, R::Concluida);
        QCOMPARE(a.statusNota(1), 5);
        QCOMPARE(a.statusNota(2), 2);
        QCOMPARE(a.statusNumero(2), 2);
        QVERIFY(e.linhas.contains(QStringLiteral(
            "NOTA: 000000002 - PROTOCOLO DE TRANSMISSÃO:. INDISPONÍVEL.(POSSÍVEL FALHA NA TRANSMISSÂO).")));
        QCOMPARE(a.dataLivre(), QDate(2023, 1, 2));
    }

    // A pending invoice whose file cannot be written (a lookup row missing,
    // an item whose unit has no row) is named in the window and the log and
    // stays pending; the others go on. No file is written short of an item.
    void notaSemArquivoEhNomeada_data()
    {
        QTest::addColumn<QString>("estraga");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("natureza da operação") << "UPDATE NOTA_FISCAL SET NATUREZA_OPER = 'INEXISTENTE' "
                                                 "WHERE NUMERO_NOTA = '000000001'"
                                              << "natureza da operação \"INEXISTENTE\" não cadastrada";
        QTest::newRow("tipo de requerente") << "UPDATE NOTA_FISCAL SET DESC_TIPO_REQUERENTE = 'NINGUÉM' "
                                               "WHERE NUMERO_NOTA = '000000001'"
                                            << "tipo de requerente \"NINGUÉM\" não cadastrado";
        QTest::newRow("cópia do destinatário") << "DELETE FROM NF_DESTINATARIO WHERE NUMERO_NOTA = '000000001'"
                                               << "dados do destinatário ausentes";
        QTest::newRow("unidade do item") << "UPDATE NF_ITENS_NOTA SET SIGLA_UND = 'ZZ' "
                                            "WHERE NUMERO_NOTA = '000000001' AND ITEM_NOTA = 2"
                                         << "a unidade de medida \"ZZ\" do item 2 não está cadastrada";
    }
    void notaSemArquivoEhNomeada()
    {
        QFETCH(QString, estraga);
        QFETCH(QString, motivo);
        AmbienteTransmissao a;
        a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(1), .status = 2, .itens = 2});
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 1, .status = 2, .dataSolicitacao = QDate(2023, 1, 2)});
        a.nota(2, 2);
        a.d->executa(estraga);
        const QString linhaNota1 = "NOTA: 000000001 - ARQUIVO NÃO GERADO:. " + motivo +
                                   ". A NOTA CONTINUA PENDENTE DE TRANSMISSÃO.";

        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::Concluida);
        QVERIFY2(e.linhas.contains(linhaNota1), qPrintable(e.linhas.join('\n')));
        QCOMPARE(a.statusNota(1), 2);
        QCOMPARE(a.statusNota(2), 5);
        QCOMPARE(a.argumentos().filter(".xml", Qt::CaseInsensitive).size(), 1);
        QVERIFY(a.log().contains("Número Nota:. 000000001"));
        QVERIFY(a.log().contains(motivo));

        // Only that invoice left: no file at all, and never "nothing pending".
        QFile::remove(a.arquivoArgs);
        a.roteiro.limpa();
        const Execucao so = a.transmite();
        QCOMPARE(so.resultado, R::Falha);
        QCOMPARE(a.textos().size(), 1);
        QVERIFY2(a.textos().first().startsWith("Existem notas pendentes de transmissão cujos arquivos não puderam "
                                               "ser gerados:\n\r\n\rNota 000000001: " + motivo),
                 qPrintable(a.textos().first()));
        QVERIFY(so.linhas.contains(linhaNota1));
        QVERIFY(!a.transmissorRodou());
        QCOMPARE(a.statusNota(1), 2);
    }

    // The transmitter path is empty: only the message, no file written.
    void semCaminho()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        a.defineTransmissor(QStringLiteral("   "));
        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::SemCaminho);
        QCOMPARE(a.textos(), QStringList{TTransmissaoNotas::MensagemSemCaminho()});
        QVERIFY(a.textos().first().startsWith(
            "O caminho de instalação do transmissor de documentos CORVIX não foi informado!\r\n\r\nCaso o CORVIX"));
        QVERIFY(e.linhas.isEmpty());
        QCOMPARE(a.statusNota(1), 2);
    }

    // A transmitter that is not there: said as such, nothing recorded, no
    // "success" line.
    void transmissorAusente()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        const QString ausente = a.p.pasta() + QStringLiteral("/CORVIX/Corvix.exe");
        a.defineTransmissor(ausente);
        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::TransmissorNaoIniciado);
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas().first().tipo, dialogs::Tipo::Erro);
        QVERIFY(a.textos().first().startsWith(
            QStringLiteral("Não foi possível iniciar o transmissor de documentos CORVIX:\r\n") + ausente));
        QVERIFY(!e.linhas.contains(kFim));
        QCOMPARE(a.statusNota(1), 2);
        QVERIFY(a.arquivosTemp().isEmpty());
    }

    // A path with blanks starts that program, with each file as one
    // argument.
    void caminhoComBrancos()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        a.nota(2, 3);
        QTemporaryDir raiz;
        const QString pasta = raiz.filePath(QStringLiteral("Meus Programas/Corvix \"Falso\""));
        QVERIFY(QDir().mkpath(pasta));
        const QString programa = pasta + QStringLiteral("/corvix falso");
        QVERIFY(QFile::copy(transmissorFalso(), programa));
        a.defineTransmissor(programa);
        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::Concluida);
        const QStringList args = a.argumentos();
        QCOMPARE(args.size(), 3);
        QCOMPARE(args.first(), programa);
        for (const QString &f : args.mid(1))
            QVERIFY2(f.startsWith(a.p.pasta() + QStringLiteral("/Temp/VEK")) && f.endsWith(".xml"), qPrintable(f));
        QCOMPARE(a.statusNota(1), 5);
        QCOMPARE(a.statusNota(2), 6);
    }

    // One bad file costs only its invoice: a file the transmitter left as
    // no XML, a file that names another invoice, a protocol too long for
    // its column, a file beyond the limits of outside XML (refused before
    // it is read or parsed deeply, even with its protocol in it). The others
    // are recorded.
    void arquivoRuimNaoParaORun_data()
    {
        QTest::addColumn<QString>("diretivas");
        QTest::addColumn<int>("ruim");
        QTest::addColumn<QString>("motivo"); // in the log; empty: not checked
        QTest::newRow("não é XML") << "estraga=1" << 1 << QString();
        QTest::newRow("outra nota no arquivo") << "troca=1" << 1 << QString();
        QTest::newRow("protocolo longo demais") << "protocolo=12345678901234567890" << 0 << QString();
        QTest::newRow("além de 16 MB") << "incha=1" << 1 << "foi recusado: passa de 16 MB";
        QTest::newRow("200 mil níveis") << "aprofunda=1" << 1 << "aninha mais de 100 níveis";
    }
    void arquivoRuimNaoParaORun()
    {
        QFETCH(QString, diretivas);
        QFETCH(int, ruim);
        QFETCH(QString, motivo);
        AmbienteTransmissao a;
        a.nota(1, 2);
        a.nota(2, 2);
        const Execucao e = a.transmite(diretivas);
        QCOMPARE(e.resultado, R::Concluida);
        QCOMPARE(e.linhas.count(kFim), 2);
        if (ruim == 0) {
            QCOMPARE(a.statusNota(1), 2);
            QCOMPARE(a.statusNota(2), 2);
        } else {
            QCOMPARE(a.statusNota(1), 2);
            QCOMPARE(a.statusNota(2), 5);
            QCOMPARE(a.protocolo(2), QStringLiteral("9000000002"));
        }
        QVERIFY(e.linhas.contains(TTransmissaoNotas::LinhaIndisponivel(QStringLiteral("000000001"))));
        QVERIFY(a.log().contains(QStringLiteral("Número Nota:. 000000001")));
        QVERIFY2(a.log().contains(motivo), qPrintable(a.log()));
    }

    // An issued invoice cancelled at another attachment while the
    // transmitter runs: the run records the protocol only of the version
    // its file carried, so this one keeps its cancellation, gets no
    // protocol, stays pending and is named; the other one is recorded.
    void canceladaDuranteTransmissao()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        a.nota(2, 2);
        QTemporaryDir pastaSinal;
        const QString sinal = pastaSinal.filePath(QStringLiteral("continua"));
        bool cancelou = false;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            if (cancelou || !QFile::exists(sinal + QStringLiteral(".rodando")))
                return;
            cancelou = true;
            a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET COD_STATUS = 3 WHERE NUMERO_NOTA = '000000001' "
                                        "AND COD_STATUS = 2"));
            QFile(sinal).open(QIODevice::WriteOnly);
        });
        vigia.start(10);
        const Execucao e = a.transmite(QStringLiteral("espera=") + sinal);
        vigia.stop();
        QVERIFY(cancelou);
        QCOMPARE(e.resultado, R::Concluida);
        QCOMPARE(a.statusNota(1), 3);
        QVERIFY(a.protocolo(1).trimmed().isEmpty());
        QCOMPARE(a.statusNumero(1), 2);
        QVERIFY(e.linhas.contains(TTransmissaoNotas::LinhaAlteradaDuranteTransmissao(QStringLiteral("000000001"))));
        QCOMPARE(a.statusNota(2), 5);
        QCOMPARE(a.protocolo(2), QStringLiteral("9000000002"));
        QCOMPARE(a.gera.ObtemNotasPendentes(), QStringList{QStringLiteral("000000001")});
    }

    // While another terminal transmits this emitter's invoices, a second
    // run is refused before it writes or sends anything; once the other
    // run ends, the next one goes.
    void outroTerminalTransmitindo()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        {
            TravaTransmissao outro(a.d->conexao(), a.emi);
            QVERIFY(outro.Obtida());
            const Execucao e = a.transmite();
            QCOMPARE(e.resultado, R::OutraTransmissao);
            QCOMPARE(a.textos(), QStringList{TTransmissaoNotas::MensagemOutraTransmissao()});
            QVERIFY(!a.transmissorRodou());
            QCOMPARE(a.statusNota(1), 2);
        }
        // Another emitter's run is not held up by this emitter's lock.
        {
            TravaTransmissao minha(a.dm.MainConnection(), a.emi);
            QVERIFY(minha.Obtida());
            TravaTransmissao outraMinha(a.dm.MainConnection(), a.emi, 0);
            QVERIFY(!outraMinha.Obtida());
            TravaTransmissao doOutro(a.dm.MainConnection(), a.outro);
            QVERIFY(doOutro.Obtida());
        }
        a.roteiro.limpa();
        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::Concluida);
        QCOMPARE(a.statusNota(1), 5);
    }

    // The lock holds up nothing but another run of the same emitter: while
    // it is held, other terminals edit the emitter's row and the parameters
    // at once, and see nothing of it.
    void travaNaoSeguraOEmitente()
    {
        AmbienteTransmissao a;
        const QString parametros = a.d->coluna("SELECT CAMPO || '=' || COALESCE(VALOR, '') FROM PARAMETROS "
                                               "ORDER BY CAMPO").join(u'\n');
        TravaTransmissao trava(a.dm.MainConnection(), a.emi);
        QVERIFY(trava.Obtida());
        auto outro = a.d->conexao().iniciaTransacaoEsperaMaxima(0);
        {
            db::Consulta q(*outro, "UPDATE EMITENTE SET EMAIL = 'novo@exemplo.com' WHERE COD_EMITENTE = :E");
            q.define("E", a.emi);
            q.executa();
            QCOMPARE(q.linhasAfetadas(), 1);
        }
        {
            db::Consulta q(*outro, "SELECT COD_EMITENTE FROM EMITENTE WHERE COD_EMITENTE = :E WITH LOCK");
            q.define("E", a.emi);
            q.executa();
            QVERIFY(q.proxima());
        }
        {
            db::Consulta q(*outro, "UPDATE PARAMETROS SET VALOR = VALOR");
            q.executa();
        }
        outro->commit();
        QCOMPARE(a.d->coluna("SELECT CAMPO || '=' || COALESCE(VALOR, '') FROM PARAMETROS ORDER BY CAMPO")
                     .join(u'\n'),
                 parametros);
    }

    // A terminal that dies in the middle of its run leaves no lock behind:
    // the database drops it with the dead attachment.
    void terminalQueCaiLiberaATrava()
    {
        AmbienteTransmissao a;
        a.nota(1, 2);
        QProcess outro;
        outro.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/trava_aux"), {a.p.banco(), a.emi});
        QVERIFY2(outro.waitForStarted(10000), qPrintable(outro.errorString()));
        while (!outro.canReadLine())
            QVERIFY2(outro.waitForReadyRead(20000), outro.readAllStandardError().constData());
        QCOMPARE(outro.readLine().trimmed(), QByteArray("TRAVADO"));
        QCOMPARE(a.transmite().resultado, R::OutraTransmissao);

        outro.kill();
        QVERIFY(outro.waitForFinished(10000));
        a.roteiro.limpa();
        const Execucao e = a.transmite();
        QCOMPARE(e.resultado, R::Concluida);
        QCOMPARE(a.statusNota(1), 5);
    }
};

QTEST_GUILESS_MAIN(TestTransmissao)
#include "test_transmissao.moc"
