#include "AmbienteUsuarios.h"
#include "core/BackupTabelas.h"
#include "core/ContaInterna.h"
#include "core/URXFWUtils.h"
#include "core/VEKLoginRN.h"
#include "core/VEKPrincipalRN.h"
#include "core/VEKUsuariosRN.h"
#include "core/VEKUtils.h"
#include "platform/packet/Pacote.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <openssl/macros.h>
#include <openssl/opensslv.h>

using namespace vek;
using Resultado = TLoginRN::Resultado;

Q_DECLARE_METATYPE(TLoginRN::Resultado)

class TestUsuarios : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }
    // The crypto library is opened by the first hash (the login's), not with
    // the program: the start up to the login window does without it.
    void criptografiaAbertaNoPrimeiroHash()
    {
        const char *biblioteca = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);
        const auto carregada = [biblioteca] {
            void *h = dlopen(biblioteca, RTLD_NOW | RTLD_NOLOAD);
            if (h)
                dlclose(h);
            return h != nullptr;
        };
        QVERIFY(!carregada());
        const QString hash = senha::gera(EmbaralhaTexto(QStringLiteral("segredo")));
        QVERIFY(carregada());
        QVERIFY(senha::confere(EmbaralhaTexto(QStringLiteral("segredo")), hash));
        QVERIFY(!senha::confere(EmbaralhaTexto(QStringLiteral("outro")), hash));
    }
    // The built-in row of a new database: intact, its password the setting's
    // default, its answers match nothing.
    void contaInternaDoBancoNovo()
    {
        AmbienteUsuarios a;
        QVERIFY(a.usuarios.VerificaIntegridadeUsuario(QStringLiteral("0")));
        const QString senha = a.dados.valor("SELECT SENHA FROM USUARIOS WHERE COD_USUARIO = 0").texto();
        QVERIFY(senha::confere(EmbaralhaTexto(senhaMestre()), senha));
        QVERIFY(!senha::provisoria(senha));
        int codigo = -1;
        QVERIFY(!a.usuarios.ValidaRespostas(loginMestre(), 0, 0, EmbaralhaTexto("*"), EmbaralhaTexto("*"), codigo));
        a.usuarios.cdsUsuarios.abre();
        QCOMPARE(a.usuarios.cdsUsuarios.quantidade(), 0); // the built-in account is in no list
    }

    void login_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("solicitarLocal");
        QTest::addColumn<QString>("alteracaoDeFora"); // %1: the user's code
        QTest::addColumn<Resultado>("esperado");
        QTest::addColumn<bool>("mestre");

        QTest::newRow("certo") << "MARIA" << "SEGREDO1" << "1" << "" << Resultado::Aceito << false;
        QTest::newRow("minúsculas e brancos") << "  maria " << "segredo1" << "1" << "" << Resultado::Aceito << false;
        QTest::newRow("senha errada") << "MARIA" << "SEGREDO2" << "1" << "" << Resultado::Invalido << false;
        QTest::newRow("senha de outro") << "MARIA" << "OUTRA2" << "1" << "" << Resultado::Invalido << false;
        QTest::newRow("login desconhecido") << "NINGUEM" << "SEGREDO1" << "1" << "" << Resultado::Invalido << false;
        QTest::newRow("mestre sem login local") << "zurido" << "vekoffline" << "0" << "" << Resultado::Aceito << true;
        QTest::newRow("mestre com login local") << "ZURIDO" << "VEKOFFLINE" << "1" << "" << Resultado::Invalido
                                                << true;
        QTest::newRow("mestre senha errada") << "ZURIDO" << "ZURIDO" << "0" << "" << Resultado::Invalido << true;
        QTest::newRow("linha do usuário alterada")
            << "MARIA" << "SEGREDO1" << "1" << "UPDATE USUARIOS SET COD_PERFIL = 2 WHERE COD_USUARIO = %1"
            << Resultado::UsuarioAlterado << false;
        QTest::newRow("linha do mestre alterada")
            << "ZURIDO" << "VEKOFFLINE" << "0" << "UPDATE USUARIOS SET EMAIL = 'a@b.com.br' WHERE COD_USUARIO = 0"
            << Resultado::UsuarioAlterado << true;
        QTest::newRow("parâmetros alterados")
            << "MARIA" << "SEGREDO1" << "1" << "UPDATE PARAMETROS SET VALOR = '3' WHERE CAMPO = 'IntervaloBackup'"
            << Resultado::BaseAlterada << false;
    }
    void login()
    {
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(QString, solicitarLocal);
        QFETCH(QString, alteracaoDeFora);
        QFETCH(Resultado, esperado);
        QFETCH(bool, mestre);

        AmbienteUsuarios a;
        AmbienteUsuarios::Usuario u;
        u.nome = QStringLiteral("Maria da Silva");
        const int maria = a.cria(u);
        a.cria(a.emissor());
        a.parametros.AtualizaParametro(QStringLiteral("SolicitarLoginLocal"), solicitarLocal);
        if (!alteracaoDeFora.isEmpty())
            a.executaFora(QString(alteracaoDeFora).replace(QStringLiteral("%1"), QString::number(maria)));

        QString codigo;
        QCOMPARE(TLoginRN().Autentica(login, senha, &codigo), esperado);
        if (esperado == Resultado::Aceito) {
            const QString esperadoCodigo = mestre ? QStringLiteral("0") : QString::number(maria);
            QCOMPARE(codigo, esperadoCodigo);
            QCOMPARE(a.dm.CodUsuarioLogado(), esperadoCodigo);
            // The name the status bar shows: the users store's, upper-cased.
            if (!mestre)
                QCOMPARE(TPrincipalRN().RetornaNomeUsuario(), QStringLiteral("MARIA DA SILVA"));
        } else {
            QVERIFY(a.dm.CodUsuarioLogado().isEmpty());
        }
    }

    // The automatic login of a developer run goes through the same checks
    // (outside a developer run the local-login setting still refuses it).
    void loginAutomatico()
    {
        AmbienteUsuarios a;
        QString codigo;
        QCOMPARE(TLoginRN().LoginAutomatico(&codigo), Resultado::Aceito);
        QCOMPARE(codigo, QStringLiteral("0"));
        a.parametros.AtualizaParametro(QStringLiteral("SolicitarLoginLocal"), QStringLiteral("1"));
        QCOMPARE(TLoginRN().LoginAutomatico(), Resultado::Invalido);
        a.parametros.AtualizaParametro(QStringLiteral("SolicitarLoginLocal"), QStringLiteral("0"));
        a.executaFora("UPDATE PARAMETROS SET VALOR = '3' WHERE CAMPO = 'IntervaloBackup'");
        QCOMPARE(TLoginRN().LoginAutomatico(), Resultado::BaseAlterada);
        QVERIFY(a.dm.CodUsuarioLogado().isEmpty());
    }

    // The forgotten-password reset: both answers to both questions in their
    // order; every wrong try counts, and at the limit the right answers no
    // longer help until an administrator resets the password.
    void esqueciSenha()
    {
        AmbienteUsuarios a;
        const int maria = a.cria({});
        TUsuariosRN rn;
        using R = TUsuariosRN::ResultadoRespostas;
        const struct {
            const char *caso;
            QString login;
            int p1;
            QString r1;
            int p2;
            QString r2;
        } erradas[] = {
            {"resposta errada", "MARIA", 1, "TOTO DO SITIO", 2, "PIAO DE PLASTICO"},
            {"perguntas trocadas", "MARIA", 2, "PIAO DE MADEIRA", 1, "TOTO DO SITIO"},
            {"respostas trocadas", "MARIA", 1, "PIAO DE MADEIRA", 2, "TOTO DO SITIO"},
            {"outra pergunta", "MARIA", 0, "TOTO DO SITIO", 2, "PIAO DE MADEIRA"},
        };
        for (const auto &e : erradas)
            QVERIFY2(rn.RedefineSenhaPorRespostas(e.login, e.p1, e.r1, e.p2, e.r2).resultado == R::Incorreta, e.caso);
        QCOMPARE(a.usuarios.TentativasResposta("MARIA"), 4);

        // Right answers, typed in lower case: a one-time password.
        auto r = rn.RedefineSenhaPorRespostas(" maria", 1, "toto do sitio", 2, "piao de madeira");
        QVERIFY(r.resultado == R::Redefinida);
        QCOMPARE(r.novaSenha.size(), 8);
        QCOMPARE(a.usuarios.TentativasResposta("MARIA"), 0);
        QVERIFY(a.usuarios.VerificaIntegridadeUsuario(QString::number(maria)));
        QCOMPARE(TLoginRN().Autentica("MARIA", "SEGREDO1"), Resultado::Invalido);
        QString codigo;
        QCOMPARE(TLoginRN().Autentica("MARIA", r.novaSenha.toLower(), &codigo), Resultado::Aceito);
        QVERIFY(TLoginRN().SenhaProvisoria(codigo));
        // A new password of the user's own ends the one-time one.
        rn.AlteraSenha(maria, QStringLiteral("NOVA123"));
        QVERIFY(!TLoginRN().SenhaProvisoria(codigo));
        QCOMPARE(TLoginRN().Autentica("MARIA", "nova123"), Resultado::Aceito);

        // The limit: then even the right answers are refused.
        for (int i = 0; i < TdmUsuarios::LimiteTentativas; ++i)
            QVERIFY(rn.RedefineSenhaPorRespostas("MARIA", 1, "X", 2, "Y").resultado == R::Incorreta);
        QVERIFY(rn.RedefineSenhaPorRespostas("MARIA", 1, "TOTO DO SITIO", 2, "PIAO DE MADEIRA").resultado ==
                R::Bloqueada);
        QCOMPARE(TLoginRN().Autentica("MARIA", "NOVA123"), Resultado::Aceito); // the password still works
        // An unknown login counts the same way (nothing tells it apart).
        for (int i = 0; i < TdmUsuarios::LimiteTentativas; ++i)
            rn.RedefineSenhaPorRespostas("NINGUEM", 1, "X", 2, "Y");
        QVERIFY(rn.RedefineSenhaPorRespostas("NINGUEM", 1, "X", 2, "Y").resultado == R::Bloqueada);
        // An administrator's reset lifts the lock.
        const QString nova = rn.RedefineSenhaUsuario(maria);
        QVERIFY(nova != r.novaSenha);
        QCOMPARE(TLoginRN().Autentica("MARIA", nova, &codigo), Resultado::Aceito);
        QVERIFY(TLoginRN().SenhaProvisoria(codigo));
        QVERIFY(rn.RedefineSenhaPorRespostas("MARIA", 1, "TOTO DO SITIO", 2, "PIAO DE MADEIRA").resultado ==
                R::Redefinida);
    }

    // Neither a password nor an answer reaches the database or the log in
    // clear or scrambled: only their hashes.
    void nadaEmClaro()
    {
        AmbienteUsuarios a;
        AmbienteUsuarios::Usuario u;
        u.senha = QStringLiteral("Kx9QuartzoVerde");
        u.cr01 = QStringLiteral("Fofinho Malhado");
        u.cr02 = QStringLiteral("Carrinho Vermelho");
        const int codigo = a.cria(u);
        TUsuariosRN rn;
        // Some work that writes log lines and the reset tables.
        TLoginRN().Autentica("MARIA", "senha errada");
        rn.RedefineSenhaPorRespostas("MARIA", 1, "Fofinho errado", 2, "Carrinho Vermelho");
        rn.AlteraSenha(codigo, QStringLiteral("Kx9QuartzoAzul"));
        a.executaFora("UPDATE PARAMETROS SET VALOR = '3' WHERE CAMPO = 'IntervaloBackup'");
        QCOMPARE(TLoginRN().Autentica("MARIA", "Kx9QuartzoAzul"), Resultado::BaseAlterada);

        const QStringList linha = a.dados.coluna(
            QStringLiteral("SELECT SENHA || '|' || CR01 || '|' || CR02 FROM USUARIOS WHERE COD_USUARIO = %1").arg(codigo));
        QCOMPARE(linha.size(), 1);
        for (const QString &h : linha.first().split('|')) {
            QVERIFY2(h.startsWith(QStringLiteral("PBKDF2-SHA256$")), qPrintable(h));
            QVERIFY(h.size() <= 200);
        }
        a.dm.DesconectaBanco(); // every page on disk
        const QByteArray banco = a.programa.leArquivo("Dados/VEKOFFLINE.GDB");
        const QByteArray log = a.programa.leArquivo("VEKOffline.log");
        QVERIFY(!log.isEmpty());
        // The digest is there (the page is on disk; record compression may
        // shorten the runs of zeros of the iteration count, not the digest).
        QVERIFY(banco.contains(linha.first().split('|').first().section('$', 3).toLatin1()));
        for (const QString &segredo : {QStringLiteral("Kx9QuartzoVerde"), QStringLiteral("Kx9QuartzoAzul"),
                                       QStringLiteral("Fofinho Malhado"), QStringLiteral("Carrinho Vermelho"),
                                       QStringLiteral("Fofinho errado")}) {
            for (const QString &forma : {segredo, segredo.toUpper(), EmbaralhaTexto(segredo)}) {
                for (const QByteArray &bytes : {forma.toUtf8(), forma.toLatin1()}) {
                    QVERIFY2(!banco.contains(bytes), qPrintable(forma));
                    QVERIFY2(!log.contains(bytes), qPrintable(forma));
                }
            }
        }
    }

    // A restore adds missing users as they were and never overwrites one:
    // not by code, not by login, not by CPF.
    void restauraNuncaSobrescreve()
    {
        AmbienteUsuarios a;
        const int maria = a.cria({});
        const int joao = a.cria(a.emissor());
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath("Usuarios.xml");
        const auto tabela = backup::TabelaRegistrada(QStringLiteral("Usuarios"));
        QVERIFY(tabela);
        const packet::Pacote pacote = tabela->exporta();
        QCOMPARE(pacote.quantidade(), 2); // not the built-in account
        pacote.grava(arquivo);

        const QString hashMaria = a.dados.valor(QStringLiteral("SELECT SENHA FROM USUARIOS WHERE COD_USUARIO = %1").arg(maria)).texto();
        TUsuariosRN().AlteraSenha(maria, QStringLiteral("DEPOIS9"));
        a.dados.executa(QStringLiteral("DELETE FROM USUARIOS WHERE COD_USUARIO = %1").arg(joao));
        // Someone else took JOAO's CPF meanwhile under another code: JOAO's
        // row stays out rather than doubling the CPF.
        QVERIFY(tabela->restaura(arquivo));
        QCOMPARE(a.dados.conta("USUARIOS"), 3);
        QCOMPARE(TLoginRN().Autentica("MARIA", "DEPOIS9"), Resultado::Aceito); // not overwritten
        QVERIFY(a.dados.valor(QStringLiteral("SELECT SENHA FROM USUARIOS WHERE COD_USUARIO = %1").arg(maria)).texto() !=
                hashMaria);
        QCOMPARE(TLoginRN().Autentica("JOAO", "OUTRA2"), Resultado::Aceito); // back, intact
        QVERIFY(a.usuarios.VerificaIntegridadeUsuario(QString::number(joao)));
        // The generator moved past the restored codes.
        QVERIFY(a.usuarios.ProximoCodigoUsuario() > joao);

        a.dados.executa(QStringLiteral("DELETE FROM USUARIOS WHERE COD_USUARIO = %1").arg(joao));
        AmbienteUsuarios::Usuario outro = a.emissor();
        outro.login = QStringLiteral("OUTRO");
        a.cria(outro); // JOAO's CPF, another code and login
        QVERIFY(tabela->restaura(arquivo));
        QCOMPARE(a.dados.conta("USUARIOS", QStringLiteral("CPF = '11144477735'")), 1);
        QCOMPARE(a.dados.conta("USUARIOS", QStringLiteral("LOGIN = 'JOAO'")), 0);
    }

    // The checks of a save and of a delete, in their order.
    void regrasDoCadastro()
    {
        AmbienteUsuarios a;
        const int maria = a.cria({});
        a.cria(a.emissor());
        TUsuariosRN rn;
        auto &c = a.usuarios.cdsUsuarios;
        auto edita = [&](int codigo) {
            a.roteiro.limpa();
            if (c.emEdicao())
                c.cancela();
            QVERIFY(c.localiza("COD_USUARIO", codigo));
            c.edita();
        };
        auto ultima = [&] { return a.roteiro.mostradas().isEmpty() ? QString() : a.roteiro.mostradas().last().texto; };

        // The only administrator cannot become an issuer, nor be deleted.
        edita(maria);
        c.defineValor("COD_PERFIL", 2);
        QVERIFY(!rn.ValidaUsuario());
        QCOMPARE(ultima(), QStringLiteral("Não é possível incluir ou alterar um usuário sem que haja um usuário com "
                                          "perfil ADMINISTRADOR."));
        c.cancela();
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        a.roteiro.limpa();
        QVERIFY(!rn.PodeExcluir());
        QCOMPARE(ultima(), QStringLiteral("Não é possível excluir este usuário, pois não existe outro "
                                          "\"ADMINISTRADOR\" cadastrado."));
        // Nobody deletes their own row.
        a.dm.SetCodUsuarioLogado(QString::number(maria));
        a.roteiro.limpa();
        QVERIFY(!rn.PodeExcluir());
        QCOMPARE(ultima(), QStringLiteral("Não é possível excluir o usuário selecionado."));

        const struct {
            const char *campo;
            QString valor;
            QString mensagem;
        } casos[] = {
            {"CPF", "11144477735", "CPF já cadastrado!"},
            {"CPF", "52998224720", "O CPF digitado não é um CPF válido!"},
            {"CPF", "", "Campo ( CPF) de preenchimento obrigatório!"},
            {"LOGIN", "JOAO", "Já existe um usuário cadastrado com este LOGIN!"},
            {"EMAIL", "maria@x", "O e-mail digitado não é válido!"},
        };
        for (const auto &k : casos) {
            edita(maria);
            c.defineValor(k.campo, k.valor.isEmpty() ? db::Valor() : db::Valor(k.valor));
            QVERIFY2(!rn.ValidaUsuario(), k.campo);
            QCOMPARE(ultima(), k.mensagem);
        }
        // Her own CPF and login do not count against her.
        edita(maria);
        c.defineValor("EMAIL", "maria@empresa.com.br");
        QVERIFY(rn.ValidaUsuario());
        // Saved without retyping: password and answers stay as they were.
        c.defineValor("SENHA", QString());
        c.defineValor("CR01", QString());
        c.grava();
        c.aplicaAtualizacoes();
        QCOMPARE(TLoginRN().Autentica("MARIA", "SEGREDO1"), Resultado::Aceito);
        QVERIFY(a.usuarios.VerificaIntegridadeUsuario(QString::number(maria)));
        int codigo = -1;
        QVERIFY(a.usuarios.ValidaRespostas("MARIA", 1, 2, EmbaralhaTexto("TOTO DO SITIO"),
                                           EmbaralhaTexto("PIAO DE MADEIRA"), codigo));
    }
};

QTEST_MAIN(TestUsuarios)
#include "test_usuarios.moc"
