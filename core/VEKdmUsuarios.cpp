/*
 * Manages the USUARIOS table: login, password changes and resets, security answers, backup and
 * restore. Passwords and answers are stored as hashes, and each row carries a checksum in URXCRC
 * computed over its contents, so code that changes a row must also refresh the checksum. Edits
 * through cdsUsuarios get both from the hook that runs before a post; the direct SQL paths get
 * them from gravaSenha and gravaURXCRC, joined in one unit of work. Wrong answers are counted per
 * login in TENTATIVAS_SENHA. The account with code 0 is left out of the lists and of restores, yet
 * its row is checked like the others.
 */
#include "VEKdmUsuarios.h"
#include "BackupTabelas.h"
#include "HashSenha.h"
#include "Relogio.h"
#include "URXFWUtils.h"
#include "URXRegistroConjunto.h"
#include "UnidadeTrabalho.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/packet/Pacote.h"
#include <stdexcept>

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

TdmUsuarios *g_dmUsuarios = nullptr;

// Shared by both user datasets and the backup export, so the filter on code 0 keeps that account
// out of all three.
const QString kSqlUsuarios = QStringLiteral("SELECT *\nFROM USUARIOS\nWHERE COD_USUARIO <> 0\nORDER BY COD_USUARIO");
const QString kFalhaSenha = QStringLiteral("FALHA AO ALTERAR SENHA!");

// Logins are compared in this form, so " maria " and "MARIA" find the same row. The queries
// compare LOGIN directly, which means the column must already hold trimmed upper case.
QString normalizaLogin(const QString &login) { return login.trimmed().toUpper(); }

void declaraUsuarios(ConjuntoDados &c)
{
    c.declara({.nome = "COD_USUARIO", .rotulo = "CÓDIGO USUÁRIO"});
    // The column holds 150 characters; the window lets 150 be typed.
    c.declara({.nome = "DESC_USUARIO", .rotulo = "NOME", .tag = 1});
    c.declara({.nome = "CPF", .rotulo = "CPF", .tag = 1, .mascara = "###.###.###-##;0; "});
    c.declara({.nome = "EMAIL", .rotulo = "E-MAIL", .tag = 1});
    c.declara({.nome = "LOGIN", .rotulo = "LOGIN", .tag = 1});
    // The window's edits take 20 and 50 characters; the columns are wider
    // because they hold hashes. Not required in the record: while editing,
    // blank keeps the stored hash (the post checks what a new row needs).
    c.declara({.nome = "SENHA", .rotulo = "SENHA", .obrigatorio = false, .tamanho = 20});
    c.declara({.nome = "COD_PERFIL", .rotulo = "PERFIL"});
    c.declara({.nome = "CP01", .rotulo = "PERGUNTA 01"});
    c.declara({.nome = "CP02", .rotulo = "PERGUNTA 02"});
    c.declara({.nome = "CR01", .rotulo = "RESPOSTA DE SEGURANÇA 01", .obrigatorio = false, .tamanho = 50});
    c.declara({.nome = "CR02", .rotulo = "RESPOSTA DE SEGURANÇA 02", .obrigatorio = false, .tamanho = 50});
    // Not typed by anyone: cdsUsuariosBeforePost computes it as its last step.
    c.declara({.nome = "URXCRC", .obrigatorio = false});
}

} // namespace

TdmUsuarios::TdmUsuarios(TdmPrincipal *dm)
    : cdsUsuarios(QStringLiteral("cdsUsuarios")), cdsAlteraSenha(QStringLiteral("cdsAlteraSenha")),
      cdsPerfil(QStringLiteral("cdsPerfil")), m_dm(dm)
{
    // The callbacks go through dm() when they are called, so the main module may be created after
    // this object.
    dataset::Provedor provedor;
    provedor.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    provedor.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };

    for (ConjuntoDados *c : {&cdsUsuarios, &cdsAlteraSenha}) {
        c->defineProvedor(provedor);
        c->defineSql(kSqlUsuarios);
        c->defineAtualizacao(QStringLiteral("USUARIOS"), {QStringLiteral("COD_USUARIO")});
        declaraUsuarios(*c);
    }
    // cdsAlteraSenha gets no such hook. Password changes are written by gravaSenha in SQL, and
    // that dataset is just reopened afterwards to show them.
    cdsUsuarios.antesDeGravar = [this](ConjuntoDados &c) { cdsUsuariosBeforePost(c); };

    cdsPerfil.defineProvedor(provedor);
    cdsPerfil.defineSql(QStringLiteral("SELECT * FROM PERFIL WHERE COD_PERFIL <> 0 ORDER BY COD_PERFIL"));
    cdsPerfil.declara({.nome = "COD_PERFIL", .rotulo = "CÓDIGO PERFIL"});
    cdsPerfil.declara({.nome = "DESC_PERFIL", .rotulo = "PERFIL"});

    // Export and restore both call back into this object. The export carries the stored hashes and
    // checksums as they are, which is why the restore can insert them without computing anything.
    m_registroBackup = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
        .nome = QStringLiteral("Usuarios"),
        .exporta = [this] { return backup::PacoteDaConsulta(this->dm(), QStringLiteral("USUARIOS"), kSqlUsuarios); },
        .restaura = [this](const QString &arquivo) { return RestauraUsuarios(arquivo); }});
}

// Clears the global pointer only when it refers to this instance, so destroying a second instance
// leaves the registered one reachable.
TdmUsuarios::~TdmUsuarios()
{
    if (g_dmUsuarios == this)
        g_dmUsuarios = nullptr;
}

TdmPrincipal &TdmUsuarios::dm() const
{
    if (TdmPrincipal *p = m_dm ? m_dm : dmPrincipal())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados principal não criado."));
}

void TdmUsuarios::cdsUsuariosBeforePost(ConjuntoDados &cds)
{
    // What the window holds while editing is what was typed; the table only
    // ever receives hashes. A blank value while editing keeps the stored one.
    for (const QString &nome : {QStringLiteral("SENHA"), QStringLiteral("CR01"), QStringLiteral("CR02")}) {
        dataset::Campo &c = cds.campo(nome);
        const QString digitado = c.valor().ehNulo() ? QString() : c.valor().texto();
        const Valor antigo = c.valorAntigo();
        const bool editando = cds.estado() == dataset::Estado::Edicao;
        // The unchanged stored hash counts as untouched too. Without that test, saving a record
        // where only the name was edited would hash the old hash again and the password would stop
        // working. A new row has no value to fall back on and always goes on to the hashing below.
        if (editando && (digitado.trimmed().isEmpty() || (!antigo.ehNulo() && digitado == antigo.texto()))) {
            c.defineValor(antigo);
            continue;
        }
        const QString embaralhado = EmbaralhaTexto(digitado);
        // Tested after the scrambling, so a text that EmbaralhaTexto reduces to nothing is refused
        // just like a blank one.
        if (embaralhado.isEmpty())
            throw dataset::Erro(QStringLiteral("Campo ( '") + c.rotulo + QStringLiteral("' ) de preenchimento OBRIGATÓRIO!"));
        c.defineValor(senha::gera(embaralhado));
    }
    // Must come after the loop: the checksum has to cover the hashes that are stored, not the text
    // that was typed.
    cds.defineValor(QStringLiteral("URXCRC"), TURXUtils::CalculaURXCRC(TURXRegistroConjunto(cds)));
}

// Expects the password already passed through EmbaralhaTexto, the form that is hashed when a user
// is saved. On failure the logged-in user stays as it was.
bool TdmUsuarios::EfetuaLogin(const QString &login, const QString &senhaEmbaralhada)
{
    const QString codigo = RetornaCodigoUsuario(login, senhaEmbaralhada);
    if (codigo.isEmpty())
        return false;
    DefineUsuarioLogado(codigo);
    return true;
}

// Gives the code as text, or an empty string when the login is unknown or the password does not
// match. An empty password is refused before the database is asked.
QString TdmUsuarios::RetornaCodigoUsuario(const QString &login, const QString &senhaEmbaralhada)
{
    if (senhaEmbaralhada.isEmpty())
        return QString();
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_USUARIO, SENHA FROM USUARIOS WHERE LOGIN = :Login "
                                             "ORDER BY COD_USUARIO"));
    q.define(QStringLiteral("Login"), normalizaLogin(login));
    q.executa();
    // The hash cannot be matched in SQL, so each row of the login is checked in turn and the
    // lowest matching code wins. If codes 3 and 7 shared a login and the password fitted only the
    // second, the result would be "7".
    while (q.proxima())
        if (senha::confere(senhaEmbaralhada, q.valor(1).texto()))
            return QString::number(q.valor(0).inteiro());
    return QString();
}

// Reads the mark from the stored hash itself. A code that is not a number, or has no row, gives
// false.
bool TdmUsuarios::SenhaProvisoria(const QString &codUsuario)
{
    bool ok = false;
    const int codigo = codUsuario.toInt(&ok);
    if (!ok)
        return false;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT SENHA FROM USUARIOS WHERE COD_USUARIO = :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codigo);
    q.executa();
    return q.proxima() && senha::provisoria(q.valor(0).texto());
}

QString TdmUsuarios::RetornaNomeUsuario(const QString &codUsuario)
{
    bool ok = false;
    const int codigo = codUsuario.toInt(&ok);
    if (!ok)
        return QString();
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT DESC_USUARIO FROM USUARIOS WHERE COD_USUARIO = :cod_Usuario"));
    q.define(QStringLiteral("cod_Usuario"), codigo);
    q.executa();
    return q.proxima() ? q.valor(0).texto().toUpper() : QString();
}

void TdmUsuarios::DefineUsuarioLogado(const QString &codUsuario) { dm().SetCodUsuarioLogado(codUsuario); }
QString TdmUsuarios::CodUsuarioLogado() const { return dm().CodUsuarioLogado(); }

// Profiles below 2 pass: COD_PERFIL 0 and 1 give true, 2 gives false. With nobody logged in the
// code is not a number and the answer is false. The profile is read from the table on each call,
// so a change to it takes effect without a new login.
bool TdmUsuarios::UsuarioLogadoTemPrivilegio()
{
    bool ok = false;
    const int codigo = dm().CodUsuarioLogado().toInt(&ok);
    if (!ok)
        return false;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_PERFIL FROM USUARIOS WHERE COD_USUARIO = :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codigo);
    q.executa();
    return q.proxima() && q.valor(0).inteiro() < 2;
}

int TdmUsuarios::ProximoCodigoUsuario() { return int(dm().RetornaProximoCodigo(QStringLiteral("GEN_USUARIO"))); }

bool TdmUsuarios::ExisteAdministrador()
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM USUARIOS WHERE COD_PERFIL = 1"));
    q.executa();
    return q.proxima();
}

// Tells whether an administrator would remain without this user. If user 3 is the only one with
// COD_PERFIL 1, passing 3 gives false and passing 5 gives true.
bool TdmUsuarios::ExisteOutroAdministrador(int codUsuario)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM USUARIOS WHERE COD_PERFIL = 1 AND COD_USUARIO <> :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codUsuario);
    q.executa();
    return q.proxima();
}

bool TdmUsuarios::ExisteUsuario(int codUsuario)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM USUARIOS WHERE COD_USUARIO = :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codUsuario);
    q.executa();
    return q.proxima();
}

// The user's own row is excluded, so saving a record with its CPF unchanged is no conflict. The
// text is compared as given: it must have the same punctuation, or lack of it, as the stored one.
bool TdmUsuarios::CpfDisponivel(const QString &cpf, int codUsuario)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM USUARIOS WHERE CPF = :CPF AND COD_USUARIO <> :COD_USUARIO"));
    q.define(QStringLiteral("CPF"), cpf);
    q.define(QStringLiteral("COD_USUARIO"), codUsuario);
    q.executa();
    return !q.proxima();
}

// Same exclusion of the user's own row as in CpfDisponivel, but the login is normalized before the
// comparison.
bool TdmUsuarios::LoginDisponivel(int codUsuario, const QString &login)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM USUARIOS WHERE LOGIN = :LoginUsuario "
                                             "AND COD_USUARIO <> :Cod_Usuario"));
    q.define(QStringLiteral("LoginUsuario"), normalizaLogin(login));
    q.define(QStringLiteral("Cod_Usuario"), codUsuario);
    q.executa();
    return !q.proxima();
}

// Judges the current row of cdsUsuarios: true when it belongs to someone other than the logged-in
// user. A closed or empty dataset also gives true.
bool TdmUsuarios::ExisteOutroUsuarioLogado()
{
    if (!cdsUsuarios.ativo() || cdsUsuarios.vazio())
        return true;
    return cdsUsuarios.valor(QStringLiteral("COD_USUARIO")).texto() != dm().CodUsuarioLogado();
}

// The chosen questions must match as well as the answers, since the query filters on CP01 and
// CP02. The answers must arrive in the form that was hashed, already scrambled. codUsuario is
// assigned only on success; on false the caller's variable is untouched.
bool TdmUsuarios::ValidaRespostas(const QString &login, int pergunta01, int pergunta02, const QString &resposta01,
                                  const QString &resposta02, int &codUsuario)
{
    if (resposta01.isEmpty() || resposta02.isEmpty())
        return false;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_USUARIO, CR01, CR02 FROM USUARIOS WHERE LOGIN = :LOGIN "
                                             "AND CP01 = :CP01 AND CP02 = :CP02 AND COD_USUARIO <> 0"));
    q.define(QStringLiteral("LOGIN"), normalizaLogin(login));
    q.define(QStringLiteral("CP01"), pergunta01);
    q.define(QStringLiteral("CP02"), pergunta02);
    q.executa();
    while (q.proxima()) {
        // Both hashes are computed either way: the time taken does not say
        // which answer was wrong.
        const bool r1 = senha::confere(resposta01, q.valor(1).texto());
        const bool r2 = senha::confere(resposta02, q.valor(2).texto());
        if (r1 && r2) {
            codUsuario = int(q.valor(0).inteiro());
            return true;
        }
    }
    return false;
}

// Turns the values that senha::legada recognizes into hashes, for all users including code 0, and
// returns the number of rows changed, not of values. Everything happens in one unit: an exception
// on one row leaves before confirma, so no half-converted table is confirmed. On a second run the
// converted values are no longer picked up and the result is 0.
int TdmUsuarios::ProtegeSenhasAntigas()
{
    struct Linha {
        int codigo;
        QString senha, cr01, cr02;
    };
    QList<Linha> antigas;
    UnidadeTrabalho unidade(dm());
    {
        // The rows are collected first and the query goes out of scope before the updates start,
        // so the table is not modified under an open cursor.
        db::Consulta q(unidade.transacao(), QStringLiteral("SELECT COD_USUARIO, SENHA, CR01, CR02 FROM USUARIOS"));
        q.executa();
        while (q.proxima()) {
            const Linha l{int(q.valor(0).inteiro()), q.valor(1).texto(), q.valor(2).texto(), q.valor(3).texto()};
            if (vek::senha::legada(l.senha) || vek::senha::legada(l.cr01) || vek::senha::legada(l.cr02))
                antigas.append(l);
        }
    }
    for (const Linha &l : std::as_const(antigas)) {
        // Values that are already hashes pass through unchanged. With an old SENHA and a hashed
        // CR01, only SENHA is replaced. The old text goes to gera as stored, without
        // EmbaralhaTexto, unlike what the post hook does with typed text.
        auto protege = [&](const QString &v) {
            return vek::senha::legada(v) ? vek::senha::gera(v.trimmed()) : v;
        };
        db::Consulta u(unidade.transacao(), QStringLiteral("UPDATE USUARIOS SET SENHA = :SENHA, CR01 = :CR01, "
                                                           "CR02 = :CR02 WHERE COD_USUARIO = :COD_USUARIO"));
        u.define(QStringLiteral("SENHA"), protege(l.senha))
            .define(QStringLiteral("CR01"), protege(l.cr01))
            .define(QStringLiteral("CR02"), protege(l.cr02))
            .define(QStringLiteral("COD_USUARIO"), l.codigo);
        u.executa();
        // The hashes just written changed the row, so its old checksum no longer holds. This call
        // opens a unit inside ours and joins it, which lets it read the uncommitted update.
        gravaURXCRC(l.codigo);
    }
    unidade.confirma();
    return int(antigas.size());
}

void TdmUsuarios::gravaURXCRC(int codUsuario)
{
    // Read back inside the same unit, so the checksum covers what was written.
    UnidadeTrabalho unidade(dm());
    // Copied out of the query so that the cursor is closed before the same row is updated.
    TURXLinha linha;
    {
        db::Consulta q(unidade.transacao(), QStringLiteral("SELECT * FROM USUARIOS WHERE COD_USUARIO = :COD_USUARIO"));
        q.define(QStringLiteral("COD_USUARIO"), codUsuario);
        q.executa();
        if (!q.proxima())
            throw std::runtime_error("usuário inexistente");
        linha = TURXLinha::daConsulta(q);
    }
    db::Consulta u(unidade.transacao(),
                   QStringLiteral("UPDATE USUARIOS SET URXCRC = :URXCRC\nWHERE COD_USUARIO = :COD_USUARIO"));
    u.define(QStringLiteral("URXCRC"), TURXUtils::CalculaURXCRC(linha));
    u.define(QStringLiteral("COD_USUARIO"), codUsuario);
    u.executa();
    unidade.confirma();
}

// Expects a finished hash and stores it as given. The password and the new checksum form one unit;
// a password stored alone would make VerificaIntegridadeUsuario reject the user.
void TdmUsuarios::gravaSenha(int codUsuario, const QString &hash)
{
    UnidadeTrabalho unidade(dm());
    {
        db::Consulta q(unidade.transacao(),
                       QStringLiteral("UPDATE USUARIOS SET SENHA = :SENHA WHERE COD_USUARIO = :COD_USUARIO"));
        q.define(QStringLiteral("SENHA"), hash);
        q.define(QStringLiteral("COD_USUARIO"), codUsuario);
        q.executa();
        // An UPDATE that matches no row raises no database error, so an unknown code is turned
        // into a failure here.
        if (q.linhasAfetadas() == 0)
            throw std::runtime_error("usuário inexistente");
    }
    gravaURXCRC(codUsuario);
    unidade.confirma();
}

// Brings the dataset in line with what SQL wrote behind its back. If it was closed it stays
// closed.
void TdmUsuarios::reabreAlteraSenha()
{
    if (cdsAlteraSenha.ativo())
        cdsAlteraSenha.reabre();
}

// The Senha of the object must already be a hash, for it goes to the table unchanged. The detailed
// error goes to the log and the caller gets the fixed message; the dataset is reopened either way.
// The method returns true or throws, never false.
bool TdmUsuarios::AlteraSenha(const TUsuario &usuario)
{
    try {
        gravaSenha(usuario.CodUsuario(), usuario.Senha());
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{E1636AED-9DC0-4C17-A7A6-6475B847C55E}", e);
        reabreAlteraSenha();
        throw std::runtime_error(kFalhaSenha.toStdString());
    }
    reabreAlteraSenha();
    return true;
}

QString TdmUsuarios::loginDe(int codUsuario)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT LOGIN FROM USUARIOS WHERE COD_USUARIO = :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codUsuario);
    q.executa();
    return q.proxima() ? q.valor(0).texto() : QString();
}

// Returns the new password in plain text, the one chance to show it to the user, since the table
// receives just its hash.
QString TdmUsuarios::RedefineSenha(int codUsuario)
{
    const QString nova = senha::geraProvisoria();
    try {
        // The password and the lifted count of wrong answers go together.
        UnidadeTrabalho unidade(dm());
        // Scrambled before hashing, the same path a typed password takes, so that it matches at
        // login. The true argument sets this hash apart from the ordinary ones; SenhaProvisoria
        // asks the stored hash about it later.
        gravaSenha(codUsuario, senha::gera(EmbaralhaTexto(nova), true));
        // loginDe cannot come back empty for want of a row: gravaSenha has already thrown if the
        // user does not exist.
        LimpaTentativas(loginDe(codUsuario));
        unidade.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C89A0A93-70F0-4400-AD91-71CA2947CA1E}", e);
        reabreAlteraSenha();
        throw std::runtime_error(kFalhaSenha.toStdString());
    }
    reabreAlteraSenha();
    return nova;
}

// Stores the object as it is: hashes and checksum must have been computed by the caller. Errors
// are logged and passed on, so a caller that loops stops at the first one.
bool TdmUsuarios::InsereUsuario(const TUsuario &usuario)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral(
            "INSERT INTO USUARIOS (COD_USUARIO, DESC_USUARIO, CPF, EMAIL, LOGIN, SENHA, COD_PERFIL, CP01, CP02, "
            "CR01, CR02, URXCRC) VALUES (:COD_USUARIO, :DESC_USUARIO, :CPF, :EMAIL, :LOGIN, :SENHA, :COD_PERFIL, "
            ":CP01, :CP02, :CR01, :CR02, :URXCRC)"));
        q.define(QStringLiteral("COD_USUARIO"), usuario.CodUsuario());
        q.define(QStringLiteral("DESC_USUARIO"), usuario.DescUsuario());
        q.define(QStringLiteral("CPF"), usuario.Cpf());
        // An empty e-mail is stored as NULL, not as an empty text.
        q.define(QStringLiteral("EMAIL"), usuario.Email().isEmpty() ? Valor() : Valor(usuario.Email()));
        q.define(QStringLiteral("LOGIN"), usuario.Login());
        q.define(QStringLiteral("SENHA"), usuario.Senha());
        q.define(QStringLiteral("COD_PERFIL"), usuario.CodPerfil());
        q.define(QStringLiteral("CP01"), usuario.CP01());
        q.define(QStringLiteral("CP02"), usuario.CP02());
        q.define(QStringLiteral("CR01"), usuario.CR01());
        q.define(QStringLiteral("CR02"), usuario.CR02());
        q.define(QStringLiteral("URXCRC"), usuario.URXCRC());
        q.executa();
        return q.linhasAfetadas() > 0;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{55C201DA-BD1B-4DA7-8D52-3BEDC9E03BDB}", e);
        throw;
    }
}

// False covers three cases: a code that is not a number, a user that does not exist and a row
// whose contents no longer agree with its URXCRC.
bool TdmUsuarios::VerificaIntegridadeUsuario(const QString &codUsuario)
{
    bool ok = false;
    const int codigo = codUsuario.trimmed().toInt(&ok);
    if (!ok)
        return false;
    // The stored row itself, read directly: the built-in account is in no
    // list, and its row must pass the same check as everyone's.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM USUARIOS WHERE COD_USUARIO = :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codigo);
    q.executa();
    if (!q.proxima())
        return false;
    return TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q));
}

// Adds the users of the package that are missing from the table, then moves the code generator
// past them. Rows that clash are skipped silently and the result is still true; a failing
// insertion throws and ends the restore before the generator is adjusted.
bool TdmUsuarios::RestauraUsuarios(const QString &arquivo)
{
    const packet::Pacote pacote = packet::Pacote::le(arquivo);
    for (int i = 0; i < pacote.quantidade(); ++i) {
        auto texto = [&](const char *coluna) { return pacote.texto(i, QString::fromLatin1(coluna)); };
        auto inteiro = [&](const char *coluna) { return int(pacote.valor(i, QString::fromLatin1(coluna)).inteiro()); };
        TUsuario u;
        u.setCodUsuario(inteiro("COD_USUARIO"));
        u.setDescUsuario(texto("DESC_USUARIO"));
        u.setCpf(texto("CPF"));
        u.setEmail(texto("EMAIL"));
        u.setLogin(texto("LOGIN"));
        u.setSenha(texto("SENHA"));
        u.setCodPerfil(inteiro("COD_PERFIL"));
        u.setCP01(inteiro("CP01"));
        u.setCP02(inteiro("CP02"));
        u.setCR01(texto("CR01"));
        u.setCR02(texto("CR02"));
        u.setURXCRC(texto("URXCRC"));
        // Never over an existing user, never the built-in account, and never
        // a second user with the same login or CPF.
        if (u.CodUsuario() == 0 || ExisteUsuario(u.CodUsuario()) || !LoginDisponivel(u.CodUsuario(), u.Login()) ||
            !CpfDisponivel(u.Cpf(), u.CodUsuario()))
            continue;
        // Each row is checked against the table as it stands by then, so the second of two package
        // rows with the same CPF is skipped once the first is in.
        InsereUsuario(u);
    }
    // Restored users bring their own codes and do not advance GEN_USUARIO. Left behind, it would
    // make ProximoCodigoUsuario hand out codes already taken. GEN_ID with a step of 0 reads the
    // generator without moving it, and RDB$DATABASE serves as a one-row table.
    dm().Provedor().executa([](db::Transacao &t) {
        db::Consulta q(t, QStringLiteral("SELECT (SELECT COALESCE(MAX(COD_USUARIO), 0) FROM USUARIOS), "
                                         "GEN_ID(GEN_USUARIO, 0) FROM RDB$DATABASE"));
        q.executa();
        if (!q.proxima())
            return;
        const qint64 maior = q.valor(0).inteiro();
        const qint64 atual = q.valor(1).inteiro();
        // Both numbers are already copied, so the cursor is closed before the transaction is used
        // again.
        q.fechaCursor();
        // Advances by the difference alone: with a highest code of 12 and the generator at 9 the
        // step is 3, and the next user gets 13. A generator already level or ahead is left alone,
        // so it never moves back.
        if (maior > atual)
            t.conexao().proximoValor(QStringLiteral("GEN_USUARIO"), t, maior - atual);
    });
    return true;
}

// No row means no wrong answers so far, hence 0.
int TdmUsuarios::TentativasResposta(const QString &login)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT QTDE FROM TENTATIVAS_SENHA WHERE LOGIN = :LOGIN"));
    q.define(QStringLiteral("LOGIN"), normalizaLogin(login));
    q.executa();
    return q.proxima() ? int(q.valor(0).inteiro()) : 0;
}

// Creates the login's row or raises its count in one statement. MATCHING finds the row by LOGIN,
// and COALESCE turns a missing count into 0: the first wrong answer stores 1, and a stored 2
// becomes 3. The login is not checked against USUARIOS, so names without a user are counted as
// well.
void TdmUsuarios::RegistraTentativaErrada(const QString &login)
{
    ConsultaPrincipal q(dm(), QStringLiteral(
        "UPDATE OR INSERT INTO TENTATIVAS_SENHA (LOGIN, QTDE, DATA_HORA) VALUES (:LOGIN, "
        "COALESCE((SELECT QTDE FROM TENTATIVAS_SENHA WHERE LOGIN = :LOGIN2), 0) + 1, :DATA_HORA) MATCHING (LOGIN)"));
    const QString l = normalizaLogin(login).left(60);
    q.define(QStringLiteral("LOGIN"), l);
    // The subquery has its own parameter and must receive the same text, or the count would be
    // taken from another login.
    q.define(QStringLiteral("LOGIN2"), l);
    q.define(QStringLiteral("DATA_HORA"), agora());
    q.executa();
}

// Deleting the row is the reset, as TentativasResposta reads a missing row as 0. A login without a
// row is no error.
void TdmUsuarios::LimpaTentativas(const QString &login)
{
    ConsultaPrincipal q(dm(), QStringLiteral("DELETE FROM TENTATIVAS_SENHA WHERE LOGIN = :LOGIN"));
    q.define(QStringLiteral("LOGIN"), normalizaLogin(login));
    q.executa();
}

TdmUsuarios *dmUsuarios() { return g_dmUsuarios; }
void defineDmUsuarios(TdmUsuarios *dm) { g_dmUsuarios = dm; }
