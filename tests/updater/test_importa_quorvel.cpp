// The updater's answer import and database access, in process, on a fresh
// copy of the program's database.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/text/Win1252.h"
#include "updater/DmQuorvel.h"
#include "updater/RnQuorvel.h"

#include <QTest>

using namespace vek::quorvel;

namespace {

// Builds one news record. The texts go in unescaped, so a caller must pass characters that are
// valid as XML content.
QString noticia(int id, const QString &titulo, const QString &texto, const QString &data = QStringLiteral("2023-05-04T10:20:30"))
{
    return QStringLiteral("<mensagem><dataInclusao>%1</dataInclusao><nomeAplicativo>VEKOFFLINE</nomeAplicativo>"
                          "<idAtualizacao>%2</idAtualizacao><tituloMensagem>%3</tituloMensagem>"
                          "<mensagem>%4</mensagem></mensagem>")
        .arg(data)
        .arg(id)
        .arg(titulo, texto);
}

// Wraps ready-made records in a full answer; `resultado` can be changed to test answers that
// report no success.
QString respostaNoticias(const QString &registros, const QString &resultado = QStringLiteral("SUCESSO"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><dronval><resultado>%1</resultado>"
                          "<mensagensAplicativo>%2</mensagensAplicativo></dronval>")
        .arg(resultado, registros);
}

// Builds one help record. The element names mislead: dsConteudoAjuda carries the title and
// obsSembrio carries the content, which is how ajudaAtualizaEInsere() finds them stored in
// DS_TITULO_AJUDA and DS_CONTEUDO_AJUDA.
QString ajuda(const QString &codigo, const QString &titulo, const QString &conteudo,
              const QString &data = QStringLiteral("2020-03-15T08:00:00"))
{
    return QStringLiteral("<campo><dtInicioVigencia>%1</dtInicioVigencia><cdCampoAplicativo>%2</cdCampoAplicativo>"
                          "<dsConteudoAjuda>%3</dsConteudoAjuda><obsSembrio>%4</obsSembrio></campo>")
        .arg(data, codigo, titulo, conteudo);
}

QString respostaAjuda(const QString &registros)
{
    return QStringLiteral("<dronval><resultado>SUCESSO</resultado><sembrio>%1</sembrio></dronval>").arg(registros);
}

} // namespace

// Each test function, and each row of a data-driven one, gets fresh objects from init(): a program
// folder, the configuration, the data access, the import rules and a direct line to the database.
// Tests feed XML to m_rn and check the outcome through m_d and the log file, not through the
// importer's own state.
class TestImportaQuorvel : public QObject {
    Q_OBJECT

    QTemporaryDir m_execucao;
    // Declared in the order they are built, since later objects use earlier ones; implicit
    // destruction then runs in reverse, as cleanup() does.
    std::unique_ptr<ProgramaTeste> m_p;
    std::unique_ptr<TConfigApp> m_config;
    std::unique_ptr<TdmQuorvel> m_dm;
    std::unique_ptr<TQuorvelRN> m_rn;
    std::unique_ptr<DadosTeste> m_d;

    // Reads the log file afresh on each call, decodes it from Windows-1252 and drops empty lines.
    // Tests take the count before an action and compare it afterwards, because lines may already
    // be there.
    QStringList linhasLog() const
    {
        const QString t = vek::text::deWin1252(m_p->leArquivo(QStringLiteral("QuorvelLog.txt")));
        return t.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // The fresh database has no index table, which datas() relies on; tests that need it create it
    // here.
    void criaIndice() { m_d->executa(QStringLiteral("CREATE TABLE TB_INDICE_ECONOMICO (DT_TRELVIK DATE, VLR_TRELVIK DOUBLE PRECISION)")); }

private slots:
    void initTestCase()
    {
        preparaMotorTestes();
        // The updater mirrors its log to the viewer's socket in the runtime
        // folder: a folder of this test's own keeps the lines away from a
        // viewer another test runs meanwhile, and theirs away from ours.
        QVERIFY(m_execucao.isValid());
        // Has to be set before init() installs the log for the first test.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_execucao.path()));
    }

    void init()
    {
        m_p = std::make_unique<ProgramaTeste>();
        m_config = TConfigApp::criaAtualizador();
        // The log comes before the data access, so that messages from opening the database already
        // have a destination.
        vek::log::instala(m_config.get());
        m_dm = std::make_unique<TdmQuorvel>(m_p->pasta());
        QVERIFY(m_dm->InicializaAcessoDados(QStringLiteral("VEKOFFLINE.ini")));
        m_rn = std::make_unique<TQuorvelRN>(*m_dm, m_p->pasta());
        m_d = std::make_unique<DadosTeste>(*m_p);
    }

    void cleanup()
    {
        m_d.reset();
        m_rn.reset();
        m_dm.reset();
        // The log was given a bare pointer to m_config, so it is detached before that object is
        // destroyed.
        vek::log::instala(nullptr);
        m_config.reset();
        m_p.reset();
    }

    void normalizacao_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<bool>("ajuda");
        QTest::addColumn<QString>("esperado");
        // The inputs are the control codes U+0093 and U+0094, the positions of the curly quotes in
        // Windows-1252, and not the Unicode quotes U+201C and U+201D.
        QTest::newRow("aspas curvas") << QStringLiteral("a \u0093b\u0094 c") << false << "a \"b\" c";
        QTest::newRow("travessão some") << QStringLiteral("a\u0096b") << false << "ab";
        // Each pair of blanks becomes one in a single pass: four give two, not one. Repeating the
        // pass until nothing changes would break this row.
        QTest::newRow("quatro brancos viram dois") << "a    b" << false << "a  b";
        QTest::newRow("CR LF fica nas notícias") << "a\r\nb" << false << "a\r\nb";
        QTest::newRow("CR LF sai da ajuda") << "a\r\nb" << true << "ab";
        // Leading blanks follow the same pair rule and are not trimmed: two at the start leave
        // one.
        QTest::newRow("dois brancos no início") << "  a  b" << true << " a b";
    }
    void normalizacao()
    {
        QFETCH(QString, entrada);
        QFETCH(bool, ajuda);
        QFETCH(QString, esperado);
        QCOMPARE(normalizaTexto(entrada, ajuda), esperado);
    }

    void codigoCampo_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado"); // empty: rejected
        QTest::newRow("inteiro") << "12" << "12";
        // A code with a fraction is multiplied by ten and negated: 12,5 gives 125 and then -125.
        // Whole numbers, negative ones included, stay as they are.
        QTest::newRow("doze e meio") << "12,5" << "-125";
        // One factor of ten only: 7,25 gives -72,5, which still has a fraction. The setter accepts
        // it; the refusal comes later, at the store, as ajudaAtualizaEInsere() shows.
        QTest::newRow("sete vírgula vinte e cinco") << "7,25" << "-72,5";
        QTest::newRow("negativo") << "-3" << "-3";
        QTest::newRow("texto") << "abc" << "";
        QTest::newRow("vazio") << "" << "";
    }
    void codigoCampo()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        TSembrio s;
        if (esperado.isEmpty()) {
            // Text that is no number, the empty string included, must throw and not turn into code
            // 0.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.SetCodCampoAplicativo(entrada));
            return;
        }
        s.SetCodCampoAplicativo(entrada);
        QCOMPARE(s.CodCampoAplicativo(), esperado);
    }

    void parametroAtualizacao()
    {
        // Code 5 stands for an unknown application: the name comes out empty and nothing is
        // thrown.
        const QList<std::pair<int, QString>> casos = {{1, "MULVETA"}, {3, "ROPLI"}, {21, "VEKOFFLINE"}, {5, ""}};
        for (const auto &[codigo, nome] : casos) {
            TParametroAtualizacao p;
            p.SetCodAplicativo(codigo);
            QCOMPARE(p.NomeAplicativo(), nome);
        }
        // The second half reads the parameters stored in the fresh database copy, so these values
        // depend on that database's contents.
        const auto lido = m_dm->ObtemParametroAtualizacao();
        QVERIFY(lido);
        QCOMPARE(lido->NomeAplicativo(), QStringLiteral("VEKOFFLINE"));
        QCOMPARE(lido->VersaoSistema(), QStringLiteral("1.04.01"));
    }

    void dataHoraServico()
    {
        // Milliseconds and the zone offset are dropped without conversion: 08:09:10.123-03:00
        // stays 08:09:10 on any machine, whatever its time zone.
        QCOMPARE(leDataHoraServico(QStringLiteral("2020-03-15T08:09:10.123-03:00")),
                 QDateTime(QDate(2020, 3, 15), QTime(8, 9, 10)));
        // An hour close to midnight must not move the date to the next day.
        QCOMPARE(leDataServico(QStringLiteral("2021-12-31T23:00:00")), QDate(2021, 12, 31));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, leDataHoraServico(QStringLiteral("15/03/2020")));
    }

    // Three messages replace everything stored; ID and code are the
    // service's idAtualizacao, the date its dataInclusao.
    void noticiasSubstituemTodas()
    {
        // Two old rows with codes outside the new set: they can vanish only if the import deletes
        // everything first, as merging by code would leave five rows.
        for (int id : {900, 901})
            m_d->executa(QStringLiteral("INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, "
                                        "DS_MENSAGEM, DT_MENSAGEM) VALUES (:ID, :ID, 'VELHA', 'VELHA', CURRENT_TIMESTAMP)"),
                         {{QStringLiteral("ID"), id}});
        const QString xml = respostaNoticias(noticia(7, QStringLiteral("Nova versão"), QStringLiteral("Texto \u0093um\u0094"))
                                             + noticia(8, QStringLiteral("Dois"), QStringLiteral("a    b"))
                                             + noticia(9, QStringLiteral("Três"), QStringLiteral("c")));
        QVERIFY(m_rn->ImportaXML(xml, 0));
        QCOMPARE(m_d->conta(QStringLiteral("TB_MENSAGENS_ONLINE")), 3);
        // The sort is on the joined text, which matches numeric order only because the codes have
        // one digit.
        QCOMPARE(m_d->coluna(QStringLiteral("SELECT ID_MENSAGENS_ONLINE || '/' || COD_MENSAGEM || '/' || DS_TITULO "
                                            "FROM TB_MENSAGENS_ONLINE ORDER BY 1")),
                 QStringList({"7/7/Nova versão", "8/8/Dois", "9/9/Três"}));
        QCOMPARE(m_d->valor(QStringLiteral("SELECT DS_MENSAGEM FROM TB_MENSAGENS_ONLINE WHERE COD_MENSAGEM = 7")).texto(),
                 QStringLiteral("Texto \"um\""));
        QCOMPARE(m_d->valor(QStringLiteral("SELECT DS_MENSAGEM FROM TB_MENSAGENS_ONLINE WHERE COD_MENSAGEM = 8")).texto(),
                 QStringLiteral("a  b"));
        QCOMPARE(m_d->valor(QStringLiteral("SELECT DT_MENSAGEM FROM TB_MENSAGENS_ONLINE WHERE COD_MENSAGEM = 9")).dataHora(),
                 QDateTime(QDate(2023, 5, 4), QTime(10, 20, 30)));
    }

    void resultado_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<bool>("aceito");
        // The result word is compared without regard to case or outer blanks.
        QTest::newRow("minúsculas entre brancos") << " sucesso " << true;
        QTest::newRow("erro") << "ERRO" << false;
        QTest::newRow("vazio") << "" << false;
    }
    // Anything but success stores nothing and logs nothing.
    void resultado()
    {
        QFETCH(QString, resultado);
        QFETCH(bool, aceito);
        // A refusal by the service is not an error of the program, so the line count must not
        // change, unlike in respostaIlegivel().
        const int linhas = linhasLog().size();
        QCOMPARE(m_rn->ImportaXML(respostaNoticias(noticia(1, "T", "M"), resultado), 0), aceito);
        QCOMPARE(m_d->conta(QStringLiteral("TB_MENSAGENS_ONLINE")), aceito ? 1 : 0);
        QCOMPARE(linhasLog().size(), linhas);
    }

    // A record that cannot be read: the news stay as they were (one
    // transaction), one log line without a GUID.
    void noticiaIlegivelMantemAsAntigas()
    {
        QVERIFY(m_rn->ImportaXML(respostaNoticias(noticia(1, "Antiga", "M")), 0));
        // The identifier "dois" is not a number, which makes this record unreadable while the XML
        // itself stays well formed.
        const QString quebrada = QStringLiteral("<mensagem><dataInclusao>2023-05-04T10:20:30</dataInclusao>"
                                                "<nomeAplicativo>X</nomeAplicativo><idAtualizacao>dois</idAtualizacao>"
                                                "<tituloMensagem>T</tituloMensagem><mensagem>M</mensagem></mensagem>");
        const int linhas = linhasLog().size();
        // The bad record sits between two good ones. "Nova" comes before it, so finding only
        // "Antiga" afterwards shows that both the delete and any insert already made were rolled
        // back.
        QVERIFY(!m_rn->ImportaXML(respostaNoticias(noticia(5, "Nova", "M") + quebrada + noticia(6, "Outra", "M")), 0));
        QCOMPARE(m_d->coluna(QStringLiteral("SELECT DS_TITULO FROM TB_MENSAGENS_ONLINE")), QStringList({"Antiga"}));
        const QStringList log = linhasLog().mid(linhas);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains(QStringLiteral(" - TQuorvelRN::InsereNovidades - ")), qPrintable(log[0]));
        QVERIFY(!log[0].contains(u'{'));
    }

    // An answer beyond the limits of outside XML (here 101 levels in all,
    // where the reading would otherwise pass over the extra ones) is
    // refused before it is parsed: nothing stored, one log line saying why.
    void respostaForaDosLimitesRecusada()
    {
        QVERIFY(m_rn->ImportaXML(respostaNoticias(noticia(1, "Antiga", "M")), 0));
        const int linhas = linhasLog().size();
        // The root is level 1 and the hundred nested elements are levels 2 to 101, one more than
        // the limit. The news record in the same answer is valid, so only the depth can cause the
        // refusal.
        const QString fundo = QStringLiteral("<x>").repeated(100) + QStringLiteral("</x>").repeated(100);
        QVERIFY(!m_rn->ImportaXML(respostaNoticias(noticia(5, "Nova", "M")).replace(
                                      QStringLiteral("</dronval>"), fundo + QStringLiteral("</dronval>")),
                                  0));
        QCOMPARE(m_d->coluna(QStringLiteral("SELECT DS_TITULO FROM TB_MENSAGENS_ONLINE")), QStringList({"Antiga"}));
        const QStringList log = linhasLog().mid(linhas);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains(QStringLiteral("Resposta recusada: aninha mais de 100 níveis")), qPrintable(log[0]));
    }

    // Codes with a fraction, titles and contents normalised (an XML reader
    // turns a literal CR LF into LF: the service sends it escaped); an existing
    // code is updated; a code the store refuses is logged and the walk goes
    // on.
    void ajudaAtualizaEInsere()
    {
        // Code 12 exists beforehand, so the first record must update it. Of the four records sent,
        // 12 is updated, 12.5 is inserted as -125, 7.25 is refused and 30 is inserted, which
        // leaves three rows.
        m_d->executa(QStringLiteral("INSERT INTO TB_SEMBRIO (CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA, "
                                    "DT_ALTERACAO) VALUES (12, 'VELHO', 'VELHO', '2019-01-01 00:00:00')"));
        const QString xml = respostaAjuda(ajuda("12", "  novo  título", "  conteúdo  novo  ")
                                          + ajuda("12.5", "meio", "x") + ajuda("7.25", "recusado", "y")
                                          + ajuda("30", "último&#13;\n  fim", "z&#13;\nw", "2021-06-07T01:02:03"));
        // One refused code does not fail the import: the call still returns true and the refusal
        // shows only in the log.
        QVERIFY(m_rn->ImportaXML(xml, 1));
        QCOMPARE(m_d->conta(QStringLiteral("TB_SEMBRIO")), 3);
        // Titles go to upper case and keep a leading blank after the pair rule, while contents
        // lose their outer blanks. In record 30 the CR LF is removed first, leaving two blanks
        // that become one: "ÚLTIMO FIM".
        QCOMPARE(m_d->coluna(QStringLiteral("SELECT CD_CAMPO_APLICATIVO || '|' || DS_TITULO_AJUDA || '|' || "
                                            "DS_CONTEUDO_AJUDA FROM TB_SEMBRIO ORDER BY CD_CAMPO_APLICATIVO")),
                 QStringList({"-125|MEIO|x", "12| NOVO TÍTULO|conteúdo novo", "30|ÚLTIMO FIM|zw"}));
        QCOMPARE(m_d->valor(QStringLiteral("SELECT DT_ALTERACAO FROM TB_SEMBRIO WHERE CD_CAMPO_APLICATIVO = 30")).dataHora(),
                 QDateTime(QDate(2021, 6, 7), QTime(1, 2, 3)));
        const QString log = linhasLog().join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("[{2EEF4214-56A6-4ABB-B757-7245A9EFFF39}]")), qPrintable(log));
        // The latest stored change date wins, here that of record 30; the other records carry the
        // helper's default of 15 March 2020. Asking for the date also writes the log line checked
        // next, so this call must come first.
        QCOMPARE(m_dm->ObtemDataUltimaAtualizacao(), QStringLiteral("07/06/2021"));
        QVERIFY(linhasLog().last().endsWith(QStringLiteral(" - Data da última atualização: 07/06/2021.")));
    }

    void ajudaIlegivelGuardaAsAnteriores()
    {
        // This record has no title and no content element.
        const QString quebrada = QStringLiteral("<campo><dtInicioVigencia>2020-03-15T08:00:00</dtInicioVigencia>"
                                                "<cdCampoAplicativo>2</cdCampoAplicativo></campo>");
        // Help records are not undone as a group, unlike the news: record 1 stays stored. The walk
        // stops at the unreadable record, so 3 is never reached, whereas a code refused by the
        // store only skips its own record.
        QVERIFY(!m_rn->ImportaXML(respostaAjuda(ajuda("1", "a", "b") + quebrada + ajuda("3", "c", "d")), 1));
        QCOMPARE(m_d->coluna(QStringLiteral("SELECT CD_CAMPO_APLICATIVO FROM TB_SEMBRIO")), QStringList({"1"}));
        QVERIFY(linhasLog().last().contains(QStringLiteral(" - TQuorvelRN::InsereSembrio - ")));
    }

    void datas()
    {
        // With no help stored, a fixed starting date is returned instead of an empty text.
        QCOMPARE(m_dm->ObtemDataUltimaAtualizacao(), QStringLiteral("01/01/2017"));
        QCOMPARE(m_dm->ObtemDataUltimoIndiceEconomico(), QStringLiteral("31/12/2016")); // no table
        criaIndice();
        // A missing table and an empty one give different dates, 31/12/2016 and 01/12/2016, so the
        // two cases must not be merged.
        QCOMPARE(m_dm->ObtemDataUltimoIndiceEconomico(), QStringLiteral("01/12/2016"));
        QVERIFY(linhasLog().last().endsWith(QStringLiteral(" - Data da última atualização índice econômico: 01/12/2016.")));
    }

    void indices()
    {
        // Needed first, because the import has to find the table in place.
        criaIndice();
        // The second record has a date without a time and a value without decimals; both forms
        // must be accepted.
        QVERIFY(m_rn->ImportaXML(QStringLiteral("<dronval><resultado>SUCESSO</resultado><trelvik>"
                                                "<campo><data>2022-01-31T00:00:00</data><valor>1.23</valor></campo>"
                                                "<campo><data>2022-02-28</data><valor>4</valor></campo>"
                                                "</trelvik></dronval>"),
                                 2));
        // QCOMPARE compares doubles with a small relative tolerance, so 1.23 needs no exact binary
        // match.
        QCOMPARE(m_d->valor(QStringLiteral("SELECT VLR_TRELVIK FROM TB_INDICE_ECONOMICO WHERE DT_TRELVIK = '2022-01-31'")).real(),
                 1.23);
        QCOMPARE(m_dm->ObtemDataUltimoIndiceEconomico(), QStringLiteral("28/02/2022"));
    }

    void respostaIlegivel_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("tipo");
        QTest::newRow("não é XML") << "<dronval><resultado>SUCESSO" << 0;
        // The number is the kind of answer expected: 0 for news, 1 for help and 2 for the economic
        // index. Each row breaks a different step: parsing, the root element, finding the list,
        // and reading records from it.
        QTest::newRow("outra raiz") << "<html/>" << 1;
        QTest::newRow("sem lista") << "<dronval><resultado>SUCESSO</resultado></dronval>" << 2;
        // An empty list counts as a failure even with a success result, so it cannot be used to
        // erase the stored news.
        QTest::newRow("lista vazia") << "<dronval><resultado>SUCESSO</resultado><mensagensAplicativo/></dronval>" << 0;
    }
    void respostaIlegivel()
    {
        QFETCH(QString, xml);
        QFETCH(int, tipo);
        // A row stored beforehand shows that a bad answer deletes nothing.
        m_d->executa(QStringLiteral("INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, "
                                    "DS_MENSAGEM, DT_MENSAGEM) VALUES (1, 1, 'A', 'A', CURRENT_TIMESTAMP)"));
        const int linhas = linhasLog().size();
        QVERIFY(!m_rn->ImportaXML(xml, tipo));
        // Exactly one line per failure: neither silence nor a second report from an outer layer.
        QCOMPARE(linhasLog().size(), linhas + 1);
        QCOMPARE(m_d->conta(QStringLiteral("TB_MENSAGENS_ONLINE")), 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestImportaQuorvel)
#include "test_importa_quorvel.moc"
