// The connections between the areas as the program itself makes them: the
// program's real set leaves none empty (and refuses a set with an empty one),
// and the features that hang on them work in the running program, driven
// as a user would (the program body in-process, its windows offscreen, no
// stand-in for the program's own code):
//
//   a locked "Emitentes" submenu keeps its shortcut shut; the register of a
//   violated emitter with free numbers opens the sequence cancel window; the
//   base clean-up archives and deletes an old transmitted invoice; at exit,
//   "Não" to the default backup folder shows the folder picker; the start
//   leaves the backup folder's own Temp alone and the exit empties the
//   program's.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "Roteiro.h"
#include "app/Inicializacao.h"
#include "app/LigacoesPrograma.h"
#include "app/ModulosDados.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibDB.h"
#include "core/ui/VEKPrincipal.h"
#include "platform/system/Rede.h"
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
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
