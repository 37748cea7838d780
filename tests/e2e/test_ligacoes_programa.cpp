// The connections between the areas as the program itself makes them: the
// program's real set leaves none empty (and refuses a set with an empty one),
// and the features that hang on them work in the running program, driven
// as a user would (the program body in-process, its windows offscreen, no
// stand-in for the program's own code):
//
//   a locked "Emitentes" submenu keeps its shortcut shut; the register of a
//   violated emitter with free numbers opens the sequence cancel window; the
//   base clean-up archives and deletes an old transmitted invoice (and with
//   the program's own writers, invoices that share a number each get
//   archives of their own, holding them); at exit,
//   "Não" to the default backup folder shows the folder picker; the start
//   leaves the backup folder's own Temp alone (and removes there only what
//   killed backups left) and the exit empties the program's.
#include "../invoices/FerramentasPdf.h"
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "RelogioFixo.h"
#include "Roteiro.h"
#include "app/Inicializacao.h"
#include "app/LigacoesPrograma.h"
#include "app/ModulosDados.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKLibDB.h"
#include "core/ui/VEKPrincipal.h"
#include "platform/system/Rede.h"
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace testes;
using namespace Qt::StringLiterals;
namespace dlg = vek::dialogs;

namespace {

TfrmPrincipalVEK *principal() { return qobject_cast<TfrmPrincipalVEK *>(janelaVisivel(u"frmPrincipalVEK"_s)); }

bool principalLivre()
{
    TfrmPrincipalVEK *p = principal();
    return p && p->windowTitle().contains(u"Versão:"_s) && !QApplication::activeModalWidget();
}

// Ctrl+F6 as the user presses it on the main window.
void atalhoManterEmitentes()
{
    TfrmPrincipalVEK *p = principal();
    exige(p != nullptr, u"a janela principal não está na tela"_s);
    QApplication::setActiveWindow(p);
    QTest::keyClick(p, Qt::Key_F6, Qt::ControlModifier);
}

bool criaArquivo(const QString &caminho)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

QStringList arquivosEm(const QString &pasta, const QString &filtro)
{
    QStringList achados;
    QDirIterator it(pasta, {filtro}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        achados << it.next();
    return achados;
}

} // namespace

class TestLigacoesPrograma : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The set the program builds has every connection; a set missing one is
    // refused before anything is installed.
    void conjuntoDoProgramaCompleto()
    {
        ProgramaTeste programa;
        ModulosDados modulos;
        TfrmPrincipalVEK janela(modulos.dm);
        QCOMPARE(ligacoesVazias(ligacoesAreas()), QStringList());
        QCOMPARE(ligacoesVazias(ligacoesMenus(&janela)), QStringList());

        LigacoesAreas areas = ligacoesAreas();
        areas.arquivamentoNotas.geraXML = {};
        areas.cadastroEmitente.abreCancelamentoSequencia = {};
        QStringList recusadas;
        try {
            instalaLigacoes(areas);
        } catch (const LigacoesIncompletas &e) {
            recusadas = e.vazias;
        }
        QCOMPARE(recusadas, (QStringList{u"arquivamentoNotas.geraXML"_s, u"cadastroEmitente.abreCancelamentoSequencia"_s}));
        // The installed ones stayed.
        QVERIFY(bool(arquivamentoNotas().geraXML));

        LigacoesMenus menus = ligacoesMenus(&janela);
        menus.aberturas.remove(u"actCancelarSequencia"_s);
        QCOMPARE(ligacoesVazias(menus), QStringList{u"aberturas.actCancelarSequencia"_s});
        QVERIFY_THROWS_EXCEPTION(LigacoesIncompletas, instalaLigacoes(janela, menus));
    }

    // The clean-up with the program's own XML and PDF writers. Two emitters
    // use number 1, one of them in two series, one of those still waiting
    // for transmission: each transmitted invoice is archived under a name of
    // its own (the number alone where no other shares it), each file holds
    // its own invoice, and only archived invoices go. Later the same day,
    // the two that waited are archived beside them: no earlier file is
    // touched.
    void limpezaComNumerosRepetidos()
    {
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        ProgramaTeste programa;
        ModulosDados modulos;
        instalaLigacoes(ligacoesAreas());
        const auto remove = qScopeGuard([] { removeLigacoesAreas(); });
        const QDate hoje(2026, 12, 17);
        QString emiA, emiB;
        QMap<QString, QString> chaves; // by the sender's name, which each file must carry
        DadosTeste d(programa);
        emiA = d.emitente({.nome = u"EMITENTE A LTDA"_s});
        emiB = d.emitente({.nome = u"EMITENTE B LTDA"_s});
        auto nota = [&](const QString &emitente, int numero, const QString &serie, int status, int dias,
                        const QString &remetente) {
            d.numeros({.codEmitente = emitente, .primeiro = numero, .ultimo = numero, .status = status, .serie = serie});
            chaves.insert(remetente, d.nota({.codEmitente = emitente,
                                             .numero = DadosTeste::numero9(numero),
                                             .serie = serie,
                                             .status = status,
                                             .emissao = hoje.addDays(-dias),
                                             .remetente = remetente}));
        };
        nota(emiA, 1, u"1"_s, 5, 120, u"REMETENTE A UM"_s);
        nota(emiB, 1, u"1"_s, 2, 130, u"REMETENTE B UM PENDENTE"_s);
        nota(emiB, 1, u"2"_s, 6, 100, u"REMETENTE B UM SERIE DOIS"_s);
        nota(emiA, 2, u"1"_s, 5, 95, u"REMETENTE A DOIS"_s);
        nota(emiB, 2, u"1"_s, 3, 96, u"REMETENTE B DOIS PENDENTE"_s);

        // Each file of the folder: which senders its text names.
        auto remetentesDe = [&](const QString &arquivo) {
            QString texto;
            if (arquivo.endsWith(u".pdf"_s)) {
                texto = textoPdf(arquivo);
            } else {
                QFile f(arquivo);
                f.open(QIODevice::ReadOnly);
                texto = QString::fromLatin1(f.readAll());
            }
            QStringList achados;
            for (const QString &r : chaves.keys())
                if (texto.contains(r))
                    achados << r;
            return achados;
        };
        auto arquivos = [](const QString &pasta) { return QDir(pasta).entryList(QDir::Files, QDir::Name); };

        TLimpezaBaseRN::Resultado r = TLimpezaBaseRN().Executa();
        QCOMPARE(r.arquivadas, 3);
        QCOMPARE(r.excluidas, 3);
        QCOMPARE(r.semArquivo, 0);
        QCOMPARE(d.coluna(u"SELECT DESC_REMETENTE FROM NF_REMETENTE ORDER BY DESC_REMETENTE"_s),
                 (QStringList{u"REMETENTE B DOIS PENDENTE"_s, u"REMETENTE B UM PENDENTE"_s}));
        const QStringList pdfs{u"VEK_000000001_%1_1.pdf"_s.arg(emiA), u"VEK_000000001_%1_2.pdf"_s.arg(emiB),
                               u"VEK_000000002.pdf"_s};
        QStringList esperados = pdfs;
        esperados.sort();
        QCOMPARE(arquivos(r.pastaPDF), esperados);
        const QStringList xmls = arquivos(r.pastaXML);
        QCOMPARE(xmls.size(), 3);
        QVERIFY(xmls.contains(u"VEK000000001_%1_1_20261217100000000.xml"_s.arg(emiA)));
        QVERIFY(xmls.contains(u"VEK000000001_%1_2_20261217100000000.xml"_s.arg(emiB)));
        QVERIFY(xmls.contains(u"VEK000000002_20261217100000000.xml"_s));
        // Each file holds its own invoice, none another's.
        const QMap<QString, QString> deQuem{{u"_%1_1"_s.arg(emiA), u"REMETENTE A UM"_s},
                                            {u"_%1_2"_s.arg(emiB), u"REMETENTE B UM SERIE DOIS"_s},
                                            {u"VEK000000002_"_s, u"REMETENTE A DOIS"_s},
                                            {u"VEK_000000002."_s, u"REMETENTE A DOIS"_s}};
        QMap<QString, QByteArray> conteudos;
        for (const QString &pasta : {r.pastaPDF, r.pastaXML}) {
            for (const QString &nome : arquivos(pasta)) {
                const QString arquivo = QDir(pasta).filePath(nome);
                QString dono;
                for (auto it = deQuem.cbegin(); it != deQuem.cend(); ++it)
                    if (nome.contains(it.key()))
                        dono = it.value();
                QCOMPARE(remetentesDe(arquivo), QStringList{dono});
                QFile f(arquivo);
                QVERIFY(f.open(QIODevice::ReadOnly));
                conteudos.insert(arquivo, f.readAll());
            }
        }

        // Both transmitted since; the same day, a second run.
        d.executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = COD_STATUS + 3 WHERE COD_STATUS IN (2, 3)"_s);
        relogio.avancaSegundos(60);
        r = TLimpezaBaseRN().Executa();
        QCOMPARE(r.arquivadas, 2);
        QCOMPARE(r.excluidas, 2);
        QCOMPARE(d.conta(u"NOTA_FISCAL"_s), 0);
        // Number 1 is free in the folder again (the others carry emitter and
        // series); number 2 is taken by emitter A's file.
        QVERIFY(arquivos(r.pastaPDF).contains(u"VEK_000000001.pdf"_s));
        QVERIFY(arquivos(r.pastaPDF).contains(u"VEK_000000002_%1_1.pdf"_s.arg(emiB)));
        QCOMPARE(remetentesDe(QDir(r.pastaPDF).filePath(u"VEK_000000001.pdf"_s)),
                 QStringList{u"REMETENTE B UM PENDENTE"_s});
        QCOMPARE(remetentesDe(QDir(r.pastaPDF).filePath(u"VEK_000000002_%1_1.pdf"_s.arg(emiB))),
                 QStringList{u"REMETENTE B DOIS PENDENTE"_s});
        QCOMPARE(arquivos(r.pastaPDF).size(), 5);
        QCOMPARE(arquivos(r.pastaXML).size(), 5);
        for (auto it = conteudos.cbegin(); it != conteudos.cend(); ++it) {
            QFile f(it.key());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll() == it.value(), qPrintable(it.key()));
        }
    }

    void programaLigado()
    {
        ProgramaTeste programa;
        // The server machine; its backup folder someone else's home, with a
        // Temp of its own.
        QTemporaryDir casa;
        programa.escreveIni(vek::sys::ipMaquina());
        SetValoresIni(programa.ini(), ChaveIni::SecaoParametros, ChaveIni::DiretorioBackup, casa.path());
        const QString alheio = casa.path() + u"/Temp/Projeto/notas.txt"_s;
        const QString sobra = programa.pasta() + u"/Temp/VEKsobra.xml"_s;
        // and what an interrupted backup left in the program's own.
        const QString backupInterrompido = programa.pasta() + u"/Temp/Backup/EMITENTE.xml"_s;
        // In the backup folders: the archives of two killed backups, beside
        // a finished one.
        const QString arquivoInterrompido = casa.path() + u"/BKP_VEK20261201120000.vek.parcial"_s;
        const QString arquivoInterrompidoPadrao = programa.pasta() + u"/Backup/BKP_VEK20261202120000.vek.parcial"_s;
        const QString arquivoPronto = casa.path() + u"/BKP_VEK20261130120000.vek"_s;
        QVERIFY(criaArquivo(arquivoInterrompido));
        QVERIFY(criaArquivo(arquivoInterrompidoPadrao));
        QVERIFY(criaArquivo(arquivoPronto));
        QVERIFY(criaArquivo(alheio));
        QVERIFY(criaArquivo(sobra));
        QVERIFY(criaArquivo(backupInterrompido));

        // An emitter kept by the service, its row changed outside the
        // program, with free numbers; one invoice transmitted 120 days ago.
        QString emitente, notaAntiga;
        {
            DadosTeste d(programa);
            emitente = d.emitente({.atualizadoOnline = 0});
            d.numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = 5});
            d.numeros({.codEmitente = emitente, .primeiro = 7, .ultimo = 7, .status = 5});
            notaAntiga = d.nota({.codEmitente = emitente,
                                 .numero = u"000000007"_s,
                                 .status = 5,
                                 .emissao = QDate::currentDate().addDays(-120)});
            d.executa(u"UPDATE EMITENTE SET DESC_EMITENTE = 'EMITENTE VIOLADO LTDA' WHERE COD_EMITENTE = :C"_s,
                      {{u"C"_s, vek::db::Valor(emitente)}});
        }

        QString tituloSeletor;
        {
            Roteiro r(20000);
            DialogosRoteiro dialogos(r);
            r.responde(u"!!!    ATENÇÃO    !!!"_s, dlg::Nao);
            r.responde(u"Deseja realizar o backup no caminho padrão"_s, dlg::Nao);
            r.esperaErro(u"BASE DE DADOS VIOLADA"_s);
            r.passo(u"login"_s, u"a janela de login"_s, [] { return janelaVisivel(u"frmLogin"_s) != nullptr; }, [] {
                QWidget *j = janelaVisivel(u"frmLogin"_s);
                digita(j, u"edtLogin"_s, u"zurido"_s);
                digita(j, u"edtSenha"_s, u"vekoffline"_s);
                clica(j, u"sbtnEfetuaLogin"_s);
            });
            r.passo(u"escolhe o emitente"_s, u"a escolha do emitente"_s,
                    [] { return janelaModal(u"frmSelecionaEmitente"_s) != nullptr; }, [] {
                        QWidget *j = janelaModal(u"frmSelecionaEmitente"_s);
                        clicaLinha(j, u"gridEmitentes"_s, u"EMITENTE VIOLADO LTDA"_s);
                        clica(j, u"sbtnConfirmaSelecao"_s);
                    });
            r.passo(u"janela principal"_s, u"a janela principal livre"_s,
                    [&] { return r.terminou(u"escolhe o emitente"_s) && principalLivre(); }, [&] {
                        exige(QFile::exists(alheio), u"o início apagou o Temp da pasta de backup"_s);
                        exige(!QFile::exists(backupInterrompido), u"o início deixou o backup interrompido"_s);
                        exige(!QFile::exists(arquivoInterrompido) && !QFile::exists(arquivoInterrompidoPadrao),
                              u"o início deixou o arquivo de um backup interrompido"_s);
                        exige(QFile::exists(arquivoPronto), u"o início apagou um backup pronto"_s);
                    });

            // The locked submenu: its shortcut opens nothing.
            r.passo(u"atalho com o submenu bloqueado"_s, u"a janela principal livre"_s,
                    [&] { return r.terminou(u"janela principal"_s) && principalLivre(); }, [] {
                        principal()->HabilitaItensMarcados(false);
                        atalhoManterEmitentes();
                        QCoreApplication::processEvents();
                        principal()->HabilitaItensMarcados(true);
                    });
            r.passo(u"nada se abriu"_s, u"o atalho respondido"_s,
                    [&] { return r.terminou(u"atalho com o submenu bloqueado"_s) || janelaModal(u"frmCadastroEmitente"_s); },
                    [] {
                        if (QWidget *j = janelaModal(u"frmCadastroEmitente"_s)) {
                            j->close();
                            exige(false, u"Ctrl+F6 abriu Manter Emitentes com o submenu Emitentes bloqueado"_s);
                        }
                    });

            // The same shortcut, unlocked; the violated row leads to the
            // cancel window.
            r.passo(u"atalho liberado"_s, u"a janela principal livre"_s,
                    [&] { return r.terminou(u"nada se abriu"_s) && principalLivre(); }, atalhoManterEmitentes);
            r.passo(u"edita o emitente violado"_s, u"o cadastro de emitentes"_s,
                    [&] { return janelaModal(u"frmCadastroEmitente"_s) && !r.terminou(u"edita o emitente violado"_s); },
                    [] {
                        QWidget *j = janelaModal(u"frmCadastroEmitente"_s);
                        clicaLinha(j, u"dbgrdEmitentes"_s, u"EMITENTE VIOLADO LTDA"_s);
                        clica(j, u"sBtnEditar"_s);
                    });
            r.passo(u"janela de cancelamento da sequência"_s, u"a janela de cancelamento da sequência"_s,
                    [] { return janelaModal(u"frmCancelaSequencia"_s) != nullptr; }, [&] {
                        exige(r.mensagens().join(u" "_s).contains(u"Insira sua senha na tela seguinte"_s),
                              u"a mensagem de base violada não veio antes"_s);
                        clica(janelaModal(u"frmCancelaSequencia"_s), u"btnSair"_s);
                    });
            r.passo(u"fecha o cadastro"_s, u"o cadastro de emitentes de volta"_s,
                    [&] {
                        return r.terminou(u"edita o emitente violado"_s) && janelaModal(u"frmCadastroEmitente"_s);
                    },
                    [] { janelaModal(u"frmCadastroEmitente"_s)->close(); });

            // The base clean-up.
            r.passo(u"abre as configurações"_s, u"a janela principal livre"_s,
                    [&] { return r.terminou(u"fecha o cadastro"_s) && principalLivre(); }, [] {
                        QAction *a = principal()->Acao(u"actConfiguracoes"_s);
                        exige(a && a->isEnabled(), u"Configurações Gerais indisponível"_s);
                        a->trigger();
                    });
            r.passo(u"limpeza de base"_s, u"as configurações"_s,
                    [] { return janelaModal(u"frmConfiguracoes01"_s) != nullptr; }, [&] {
                        QWidget *j = janelaModal(u"frmConfiguracoes01"_s);
                        clica(j, u"pbtbtnLimpezaDeBase"_s);
                        exige(r.mensagens().last().contains(u"LIMPEZA DE BASE CONCLUÍDA COM SUCESSO"_s),
                              u"a limpeza não terminou: "_s + r.mensagens().last());
                        j->close();
                    });

            // The exit: another folder for the backup.
            r.passo(u"sai pelo menu"_s, u"a janela principal livre"_s,
                    [&] { return r.terminou(u"limpeza de base"_s) && principalLivre(); },
                    [] { principal()->Acao(u"actSair"_s)->trigger(); });
            r.passo(u"seletor da pasta do backup"_s, u"o seletor de pasta"_s,
                    [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; }, [&] {
                        auto *seletor = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                        tituloSeletor = seletor->windowTitle();
                        seletor->reject();
                    });

            r.inicia();
            const int codigo = executaPrograma(*qApp);
            r.para();
            if (!r.falha().isEmpty())
                qInfo().noquote() << u"mensagens mostradas:\n"_s + r.mensagens().join(u"\n"_s);
            QVERIFY2(r.falha().isEmpty(), qPrintable(r.falha()));
            QVERIFY2(r.concluido(), qPrintable(u"o programa terminou antes do fim do roteiro: "_s +
                                                r.mensagens().join(u" | "_s)));
            QCOMPARE(codigo, int(CodigoSaida::Normal));
        }
        QCOMPARE(tituloSeletor, u"SELECIONE O DIRETÓRIO PARA BACKUP."_s);

        // The clean-up archived the transmitted invoice, then deleted it.
        DadosTeste d(programa);
        QCOMPARE(d.conta(u"NOTA_FISCAL"_s, u"SQ_NOTA_FISCAL = '%1'"_s.arg(notaAntiga)), 0);
        QCOMPARE(arquivosEm(programa.pasta() + u"/ARQUIVADOS/XML"_s, u"*.xml"_s).size(), 1);
        QCOMPARE(arquivosEm(programa.pasta() + u"/ARQUIVADOS/PDF"_s, u"*.pdf"_s).size(), 1);

        // The backup folder's Temp is its owner's; the program's own went
        // with the exit.
        QVERIFY(QFile::exists(alheio));
        QVERIFY(!QFile::exists(sobra));
        QVERIFY(!QFile::exists(backupInterrompido));
    }
};

QTEST_MAIN(TestLigacoesPrograma)
#include "test_ligacoes_programa.moc"
