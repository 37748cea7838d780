// The SOAP layer and the sequence service's client against the fake service
// on 127.0.0.1: requests byte for byte, faults, transport failures, time-outs,
// the WSDL's published address, the endpoint choice and the settings.
#include "AmbienteTroca.h"
#include "Golden.h"
#include "exchange/VEKServicosSequenciasNumericasWs.h"
#include "exchange/VEKSolicitaSequenciaRN.h"
#include "platform/inifile/IniFile.h"
#include "platform/soap/Soap.h"
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTest>

using namespace testes;
using namespace vek;
using troca::TipoServico;

namespace {

struct Servico {
    troca::ConfiguracaoServicoSequencia config;
    // Must stay below config: members are initialised in declaration order, and the fake is built
    // from config.namespaceServico.
    ServicoSequenciaFalso falso{config.namespaceServico};
    Servico()
    {
        config.hostTeste = falso.host();
        config.hostIntranet = falso.host();
        config.hostInternet = falso.host();
        config.tempoLimiteMs = 3000;
    }
    // Each call builds a new proxy for the test endpoint; the fake must outlive it, so tests keep
    // the Servico in a local variable.
    std::unique_ptr<ServicosSequenciasNumericasDorselTeste> proxy()
    {
        return GetServicosSequenciasNumericasDorselTeste(true, QString(), config);
    }
};

} // namespace

// The slots share no members. The one process-wide setting changed here, the default SSL
// configuration, is put back by tlsVerificado itself, so the slots can run alone or in any order.
class TestSoap : public QObject {
    Q_OBJECT

private slots:
    // Answers are registered per operation before the calls. One proxy then makes the three calls,
    // and what the fake received is compared afterwards, so the order of the calls fixes the
    // indexes used below.
    void pedidosByteAByte()
    {
        Servico s;
        s.falso.resposta(kOpLista, QStringLiteral("<dronval><resultado>SUCESSO</resultado></dronval>"));
        s.falso.resposta(kOpInstala, QStringLiteral("instalado"));
        // Markup characters in the answer check the way back too: the client must return this
        // exact text, not its escaped form.
        s.falso.resposta(kOpCancela, QStringLiteral("cancelado & <ok>"));
        auto p = s.proxy();
        // The password carries < and & so that the golden request also pins how arguments are
        // escaped.
        QCOMPARE(p->recuperarSequenciasNumericasDisponiveis(QStringLiteral("987654321"),
                                                             QStringLiteral("123456789_52998224725"),
                                                             QStringLiteral("s3<n&a"), QStringLiteral("TAVISK")),
                 QStringLiteral("<dronval><resultado>SUCESSO</resultado></dronval>"));
        QCOMPARE(p->instalarSequenciaNumerica(9001, QStringLiteral("1A2B3C4D"), QStringLiteral("123456789_52998224725"),
                                              QStringLiteral("senha"), QStringLiteral("TAVISK")),
                 QStringLiteral("instalado"));
        QCOMPARE(p->cancelarSequenciaNumerica(101, 105, 9001, QStringLiteral("123456789_52998224725"),
                                              QStringLiteral("senha"), QStringLiteral("TAVISK")),
                 QStringLiteral("cancelado & <ok>"));

        const QList<ServicoSequenciaFalso::Pedido> pedidos = s.falso.pedidos();
        QCOMPARE(pedidos.size(), 6); // WSDL then call, three times
        QStringList operacoes;
        for (const auto &pd : pedidos)
            operacoes << pd.operacao;
        // The same proxy fetches the WSDL again before each call; caching it would change this
        // list and the count above.
        QCOMPARE(operacoes, (QStringList{"wsdl", kOpLista, "wsdl", kOpInstala, "wsdl", kOpCancela}));
        QCOMPARE(pedidos[0].caminho, QByteArray("/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        // chamadas() leaves out the WSDL requests, so indexes 0, 1 and 2 are the list, install and
        // cancel calls.
        const auto chamadas = s.falso.chamadas();
        for (const auto &c : chamadas) {
            QCOMPARE(c.caminho, QByteArray("/ws/ServicosSequenciasNumericasVEKService"));
            // The SOAPAction header is present but empty: its value is just the two quote
            // characters.
            QCOMPARE(c.cabecalhos.value("soapaction"), QByteArray("\"\""));
            QCOMPARE(c.cabecalhos.value("content-type"), QByteArray("text/xml; charset=UTF-8"));
        }
        comparaGolden(chamadas[0].corpo, QStringLiteral("golden/recuperarSequenciasNumericasDisponiveis.xml"));
        comparaGolden(chamadas[1].corpo, QStringLiteral("golden/instalarSequenciaNumerica.xml"));
        comparaGolden(chamadas[2].corpo, QStringLiteral("golden/cancelarSequenciaNumerica.xml"));
    }

    // Needs no service: the envelope is built straight from a Chamada, and only its style is
    // changed, so the golden file pins what the RPC-encoded form looks like for the cancel
    // operation.
    void envelopeRpcCodificado()
    {
        soap::Chamada c = ServicosSequenciasNumericasDorsel::chamadaCancelar(
            QStringLiteral("http://DefaultNamespace"), 101, 105, 9001, QStringLiteral("login"),
            QStringLiteral("senha"), QStringLiteral("TAVISK"));
        c.estilo = soap::Estilo::RpcCodificado;
        comparaGolden(soap::montaEnvelope(c), QStringLiteral("golden/cancelarSequenciaNumerica_rpc.xml"));
    }

    // Three outcomes that callers must tell apart: a fault sent by the service, an HTTP failure,
    // and a valid answer that holds nothing. Modes are set per operation, so each outcome uses a
    // different one.
    void falhasDoServico()
    {
        Servico s;
        // The service's own fault arrives as Exception2 with its message.
        s.falso.modo(kOpLista, ServicoSequenciaFalso::Modo::Falha, QStringLiteral("Login bloqueado."));
        // QFAIL records the failure and leaves the slot, so a call that wrongly succeeds cannot
        // slip past the handler.
        try {
            s.proxy()->recuperarSequenciasNumericasDisponiveis("a", "b", "c", "d");
            QFAIL("no fault");
        } catch (const Exception2 &e) {
            QCOMPARE(e.message_(), QStringLiteral("Login bloqueado."));
        }
        // An HTTP error without a SOAP answer is a transport error.
        s.falso.modo(kOpInstala, ServicoSequenciaFalso::Modo::ErroHttp);
        try {
            s.proxy()->instalarSequenciaNumerica(1, "h", "l", "s", "d");
            QFAIL("no error");
        } catch (const soap::ErroTransporte &e) {
            // The status stays available to callers; 500 is what the fake sends in this mode.
            QCOMPARE(e.statusHttp(), 500);
        }
        // No return element: an empty answer, not an error.
        QCOMPARE(s.proxy()->cancelarSequenciaNumerica(1, 2, 3, "l", "s", "d"), QString());
    }

    // An answer beyond the limits of outside XML: one larger than 16 MB is
    // dropped as it arrives; an envelope nested too deep is refused before
    // its return is read.
    void respostaForaDosLimites()
    {
        Servico s;
        s.config.tempoLimiteMs = 60000; // the fake builds 17 MB in this thread first
        // 17 * 1024 * 1024 is 17,825,792 one-byte characters, already past 16 MB (16,777,216)
        // before the envelope around them is counted.
        s.falso.resposta(kOpLista, QString(17 * 1024 * 1024, u'a'));
        try {
            s.proxy()->recuperarSequenciasNumericasDisponiveis("a", "b", "c", "d");
            QFAIL("resposta aceita");
        } catch (const soap::ERespostaSoap &e) {
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("A resposta do serviço foi recusada: passa de 16 MB")),
                     qPrintable(e.mensagem()));
        }

        // Every opening tag has its closing tag, so the XML is well formed, and 200,000 pairs of 7
        // bytes make about 1.4 MB. Neither a syntax error nor the size limit can therefore be the
        // cause: only the depth is.
        const QByteArray envelope = "<soap:Envelope xmlns:soap=\"" + QByteArray(soap::kEnvelopeNs)
            + "\"><soap:Body><ns1:opResponse xmlns:ns1=\"urn:x\"><opReturn>" + QByteArray("<a>").repeated(200000)
            + QByteArray("</a>").repeated(200000) + "</opReturn></ns1:opResponse></soap:Body></soap:Envelope>";
        soap::Chamada c;
        c.operacao = QStringLiteral("op");
        try {
            soap::leResposta(envelope, c);
            QFAIL("resposta aceita");
        } catch (const soap::ERespostaSoap &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("aninha mais de 100 níveis")), qPrintable(e.mensagem()));
        }
    }

    // Modes travel as int, which needs no metatype registration. A closed port is not a mode of
    // one operation, so it has its own column, and that row leaves the mode at Responde because no
    // request gets through.
    void transporte_data()
    {
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("recusa");
        QTest::addColumn<bool>("tempoEsgotado");
        QTest::newRow("chamada parada") << kOpLista << int(ServicoSequenciaFalso::Modo::Trava) << false << true;
        // Stalls before the call itself is sent: the time limit has to cover the WSDL fetch as
        // well.
        QTest::newRow("WSDL parado") << "wsdl" << int(ServicoSequenciaFalso::Modo::Trava) << false << true;
        QTest::newRow("conexão derrubada") << kOpLista << int(ServicoSequenciaFalso::Modo::Derruba) << false << false;
        QTest::newRow("porta fechada") << kOpLista << int(ServicoSequenciaFalso::Modo::Responde) << true << false;
    }
    void transporte()
    {
        QFETCH(QString, operacao);
        QFETCH(int, modo);
        QFETCH(bool, recusa);
        QFETCH(bool, tempoEsgotado);
        Servico s;
        s.config.tempoLimiteMs = 400;
        s.falso.modo(operacao, ServicoSequenciaFalso::Modo(modo));
        if (recusa)
            s.falso.recusaConexoes();
        // Started before the proxy is built, so the elapsed time covers everything the caller
        // would wait for.
        QElapsedTimer t;
        t.start();
        try {
            s.proxy()->recuperarSequenciasNumericasDisponiveis("a", "b", "c", "d");
            QFAIL("no error");
        } catch (const soap::ETempoEsgotado &e) {
            QVERIFY2(tempoEsgotado, qPrintable(e.mensagem()));
            // The 400 ms limit is shown as 1 second, not as 0.
            QVERIFY(e.mensagem().startsWith(QStringLiteral("O serviço não respondeu em 1 segundo(s)")));
        } catch (const soap::ErroTransporte &e) {
            QVERIFY2(!tempoEsgotado, qPrintable(e.mensagem()));
        }
        // Generous bound: even a WSDL fetch and a call that both ran to the limit would take about
        // 800 ms.
        QVERIFY(t.elapsed() < 3000);
    }

    void enderecoPublicadoPeloWsdl()
    {
        Servico s;
        s.falso.resposta(kOpLista, QStringLiteral("ok"));
        // Another server named in the WSDL is not followed: the call goes to
        // the server the WSDL came from.
        s.falso.enderecoPublicado(QStringLiteral("http://203.0.113.9/ws/ServicosSequenciasNumericasVEKService"));
        // Succeeds only if the published host is ignored; that address belongs to a range reserved
        // for documentation, where nothing would answer "ok".
        QCOMPARE(s.proxy()->recuperarSequenciasNumericasDisponiveis("a", "b", "c", "d"), QStringLiteral("ok"));
        QCOMPARE(s.falso.chamadas().size(), 1);
        // The same server under another path is taken.
        s.falso.enderecoPublicado(QStringLiteral("http://%1/ws/outro").arg(s.falso.host()));
        // A new proxy reads the WSDL again and so sees the new published address.
        s.proxy()->recuperarSequenciasNumericasDisponiveis("a", "b", "c", "d");
        // The fake keeps the earlier call in its list, hence last().
        QCOMPARE(s.falso.chamadas().last().caminho, QByteArray("/ws/outro"));
    }

    // Both host names reach the same fake on this machine. Between the last two rows only the name
    // checked against the certificate differs, so the third row isolates the host name check from
    // the trust in the authority.
    void tlsVerificado_data()
    {
        QTest::addColumn<bool>("confiaNaAC");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("autoridade desconhecida") << false << "127.0.0.1" << false;
        QTest::newRow("autoridade confiável") << true << "127.0.0.1" << true;
        QTest::newRow("nome que o certificado não tem") << true << "localhost" << false;
    }
    void tlsVerificado()
    {
        QFETCH(bool, confiaNaAC);
        QFETCH(QString, host);
        QFETCH(bool, aceito);
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        // The default SSL configuration belongs to the whole process. Restoring it in a destructor
        // also covers a failed check that leaves the slot early; otherwise the test authority
        // would stay trusted in the following rows.
        struct Restaura {
            QSslConfiguration c;
            ~Restaura() { QSslConfiguration::setDefaultConfiguration(c); }
        } restaura{original};
        if (confiaNaAC) {
            QSslConfiguration c = original;
            c.addCaCertificates(QSslCertificate::fromData(leArquivoTroca(QStringLiteral("tls/ac.pem"))));
            // Has to happen before the proxy is used, since connections take the default in force
            // when they are made.
            QSslConfiguration::setDefaultConfiguration(c);
        }
        troca::ConfiguracaoServicoSequencia config;
        // Given a certificate and its key, the fake speaks TLS, which the Internet endpoint needs
        // because its addresses are https.
        ServicoSequenciaFalso falso(config.namespaceServico,
                                    QSslCertificate(leArquivoTroca(QStringLiteral("tls/servidor.pem"))),
                                    QSslKey(leArquivoTroca(QStringLiteral("tls/servidor.key")), QSsl::Rsa));
        falso.resposta(kOpLista, QStringLiteral("ok"));
        config.hostInternet = QStringLiteral("%1:%2").arg(host).arg(falso.porta());
        config.tempoLimiteMs = 3000;
        auto proxy = GetServicosSequenciasNumericasDorselInternet(true, QString(), config);
        try {
            QCOMPARE(proxy->recuperarSequenciasNumericasDisponiveis("a", "b", "c", "d"), QStringLiteral("ok"));
            // Reached only when the call went through, so a row that expects a refusal fails here.
            QVERIFY(aceito);
            QCOMPARE(falso.chamadas().size(), 1);
        } catch (const soap::ErroTransporte &e) {
            QVERIFY2(!aceito, qPrintable(e.mensagem()));
            // Tells a certificate refusal from other transport errors, such as a closed port or a
            // time-out.
            QVERIFY2(e.mensagem().contains(QStringLiteral("SSL")), qPrintable(e.mensagem()));
            // The refusal must come before any call is sent, so login and password never reach a
            // server that was not verified.
            QVERIFY(falso.chamadas().isEmpty());
        }
    }

    // sondas lists the addresses tried, in order. With the internet down and the intranet allowed
    // it is i, r, r: one internet test, then one intranet test for each of the two calls. A
    // reachable internet, or the intranet switched off, leaves just i, and the test version tries
    // nothing.
    void escolhaDoServico_data()
    {
        QTest::addColumn<bool>("teste");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<bool>("intranet");
        QTest::addColumn<bool>("usaIntranet");
        QTest::addColumn<int>("esperado"); // -1: none
        QTest::addColumn<QStringList>("sondas");
        const QString i = QStringLiteral("https://net.example/ganto");
        const QString r = QStringLiteral("http://web.intra.example/ganto");
        QTest::newRow("versão de teste") << true << true << true << true << int(TipoServico::Teste) << QStringList{};
        QTest::newRow("internet") << false << true << true << true << int(TipoServico::Internet) << QStringList{i};
        QTest::newRow("intranet") << false << false << true << true << int(TipoServico::Intranet)
                                  << QStringList{i, r, r};
        QTest::newRow("nenhum") << false << false << false << true << -1 << QStringList{i, r, r};
        QTest::newRow("intranet desligada") << false << false << true << false << -1 << QStringList{i};
    }
    void escolhaDoServico()
    {
        QFETCH(bool, teste);
        QFETCH(bool, internet);
        QFETCH(bool, intranet);
        QFETCH(bool, usaIntranet);
        QFETCH(int, esperado);
        QFETCH(QStringList, sondas);
        troca::ConfiguracaoServicoSequencia c;
        c.versaoTeste = teste;
        c.usaIntranet = usaIntranet;
        c.hostInternet = QStringLiteral("net.example");
        c.hostWebIntranet = QStringLiteral("web.intra.example");
        QStringList feitas;
        bool esquemaCerto = true;
        // Replaces the network probe: it records each address and answers by scheme, since only
        // the internet address is https. The flag is gathered in esquemaCerto and checked at the
        // end because QVERIFY returns without a value, which a lambda returning bool does not
        // allow.
        troca::EscolhaServico e(c, [&](const QString &url, bool seguro) -> bool {
            feitas << url;
            esquemaCerto = esquemaCerto && seguro == url.startsWith(QStringLiteral("https:"));
            return url.startsWith(QStringLiteral("https:")) ? internet : intranet;
        });
        e.testaInternet();
        // Two calls of one action: the internet is tested once, the
        // intranet before each call.
        for (int k = 0; k < 2; ++k) {
            const auto tipo = e.paraChamada();
            // An empty result means that no service is available and is mapped to -1 to fit the
            // int column.
            QCOMPARE(tipo ? int(*tipo) : -1, esperado);
        }
        QCOMPARE(feitas, sondas);
        QVERIFY(esquemaCerto);
    }

    // Loads the settings twice from the same file, first before this test writes to it, to pin the
    // defaults, then after four keys are written.
    void configuracaoDoIni()
    {
        ProgramaTeste p;
        const QString ini = p.pasta() + QStringLiteral("/VEKOFFLINE.ini");
        troca::ConfiguracaoServicoSequencia padrao = troca::ConfiguracaoServicoSequencia::carrega(ini);
        QCOMPARE(padrao.hostInternet, QStringLiteral("servicos.urx.qk.example"));
        QVERIFY(padrao.usaIntranet);
        QCOMPARE(padrao.limiteNumerosLote, 100000);
        QCOMPARE(padrao.enderecoWsdl(TipoServico::Internet).toString(),
                 QStringLiteral("https://servicos.urx.qk.example/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        // The direct address spells out the port, 443 for https and 80 for http, and has no ?wsdl;
        // the WSDL address above leaves the port out.
        QCOMPARE(padrao.enderecoDireto(TipoServico::Internet).toString(),
                 QStringLiteral("https://servicos.urx.qk.example:443/ws/ServicosSequenciasNumericasVEKService"));
        QCOMPARE(padrao.enderecoDireto(TipoServico::Intranet).toString(),
                 QStringLiteral("http://intranet.urx.qk.example:80/ws/ServicosSequenciasNumericasVEKService"));
        QCOMPARE(padrao.enderecoVerificacao(true), QStringLiteral("https://servicos.urx.qk.example/ganto"));

        ini::IniFile f(ini);
        // The host setting may carry its own port, which must come through unchanged in the
        // address.
        f.escreve(QStringLiteral("ServicoSequencia"), QStringLiteral("HostTeste"), QStringLiteral("10.1.2.3:8080"));
        f.escreve(QStringLiteral("ServicoSequencia"), QStringLiteral("UsaIntranet"), QStringLiteral("0"));
        f.escreve(QStringLiteral("ServicoSequencia"), QStringLiteral("TempoLimite"), QStringLiteral("15000"));
        f.escreve(QStringLiteral("ServicoSequencia"), QStringLiteral("LimiteNumerosLote"), QStringLiteral("abc"));
        // f is still open here, so the load relies on each write being visible at once. The
        // settings loaded earlier are a separate object.
        const auto c = troca::ConfiguracaoServicoSequencia::carrega(ini);
        QCOMPARE(c.enderecoWsdl(TipoServico::Teste).toString(),
                 QStringLiteral("http://10.1.2.3:8080/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        // The default is true, so this proves that the key was read.
        QVERIFY(!c.usaIntranet);
        QCOMPARE(c.tempoLimiteMs, 15000);
        QCOMPARE(c.limiteNumerosLote, 100000); // unreadable: the default
    }
};

// Runs with a QCoreApplication, enough for the network code and without needing a display.
QTEST_GUILESS_MAIN(TestSoap)
#include "test_soap.moc"
