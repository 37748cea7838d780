#pragma once
// TdmUsuarios: the local users of the installation (USUARIOS) and their
// passwords. The built-in account (code 0) is in no list; it is only ever
// matched by the login.
//
// Passwords and security answers reach this module scrambled
// (EmbaralhaTexto) and leave it only as salted slow hashes (HashSenha.h): no
// statement compares them in SQL; each look-up fetches the candidate rows
// and checks the hash.
#include "VEKobjUsuario.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QString>
#include <memory>

class TdmPrincipal;
namespace vek::backup { class RegistroTabela; }

class TdmUsuarios {
public:
    // Null: the process's main data module (dmPrincipal()) at each use.
    // Registers the backup entry "Usuarios" while the module lives.
    explicit TdmUsuarios(TdmPrincipal *dm = nullptr);
    ~TdmUsuarios();
    TdmUsuarios(const TdmUsuarios &) = delete;
    TdmUsuarios &operator=(const TdmUsuarios &) = delete;

    // Users other than the built-in account, by code; the users window edits
    // it. Every post hashes what was typed into SENHA, CR01 and CR02 (a blank
    // value while editing keeps the stored hash) and stores the row checksum.
    vek::dataset::ConjuntoDados cdsUsuarios;
    // The same rows for the password window (read only).
    vek::dataset::ConjuntoDados cdsAlteraSenha;
    // PERFIL rows other than the built-in profile 0 (the users window's list).
    vek::dataset::ConjuntoDados cdsPerfil;

    // The user whose LOGIN is the trimmed login and whose password hash
    // matches: becomes the logged-in user of the main data module.
    bool EfetuaLogin(const QString &login, const QString &senhaEmbaralhada);
    // Code of that user as text; empty when none matches.
    QString RetornaCodigoUsuario(const QString &login, const QString &senhaEmbaralhada);
    // The matching user's stored password is a one-time one (a reset).
    bool SenhaProvisoria(const QString &codUsuario);
    QString RetornaNomeUsuario(const QString &codUsuario);
    void DefineUsuarioLogado(const QString &codUsuario);
    QString CodUsuarioLogado() const;
    // Administrator (1) or the built-in account (0).
    bool UsuarioLogadoTemPrivilegio();
    // Next value of GEN_USUARIO.
    int ProximoCodigoUsuario();
    bool ExisteAdministrador();
    bool ExisteOutroAdministrador(int codUsuario);
    bool ExisteUsuario(int codUsuario);
    bool CpfDisponivel(const QString &cpf, int codUsuario);
    bool LoginDisponivel(int codUsuario, const QString &login);
    // The current row of cdsUsuarios is not the logged-in user.
    bool ExisteOutroUsuarioLogado();
    // The user with this LOGIN, these question indexes and these two answers
    // (scrambled); its code in `codUsuario`.
    bool ValidaRespostas(const QString &login, int pergunta01, int pergunta02, const QString &resposta01,
                         const QString &resposta02, int &codUsuario);
    // Stores the object's SENHA (already a hash) and the row's new checksum.
    // Raises "FALHA AO ALTERAR SENHA!" after logging an error.
    bool AlteraSenha(const TUsuario &usuario);
    // Gives the user the hash of a new random one-time password and returns
    // that password (to be shown once); the next login must change it.
    // Clears the user's count of wrong answers. Raises "FALHA AO ALTERAR
    // SENHA!" after logging an error.
    QString RedefineSenha(int codUsuario);
    // Inserts the object's twelve columns as they are (hashes already).
    // Errors are logged and raised.
    bool InsereUsuario(const TUsuario &usuario);
    // The stored row of the user (the built-in one included) passes its
    // checksum. An unknown code is false.
    bool VerificaIntegridadeUsuario(const QString &codUsuario);
    // Restores the users of a backup packet (Usuarios.xml): a row whose code,
    // login or CPF is already taken is left out, so no user is ever
    // overwritten; GEN_USUARIO is then moved past the highest code. Errors
    // reach the caller.
    bool RestauraUsuarios(const QString &arquivo);

    // Rows written by earlier versions hold the scrambled password and
    // answers themselves: each such value becomes its hash (the hash is of
    // the scrambled text, so the same password and answers still match) and
    // the row gets its checksum again. Values that are hashes already, and
    // the built-in row's "*" answers, are left alone. One unit of work;
    // errors reach the caller. Returns how many rows changed.
    int ProtegeSenhasAntigas();

    // Wrong answers of the forgotten-password flow, per login text.
    static constexpr int LimiteTentativas = 5;
    int TentativasResposta(const QString &login);
    void RegistraTentativaErrada(const QString &login);
    void LimpaTentativas(const QString &login);

private:
    TdmPrincipal &dm() const;
    void cdsUsuariosBeforePost(vek::dataset::ConjuntoDados &cds);
    void gravaURXCRC(int codUsuario);
    // The stored password hash and the row's checksum, in one unit of work
    // (joining the caller's); an unknown code throws.
    void gravaSenha(int codUsuario, const QString &hash);
    void reabreAlteraSenha();
    QString loginDe(int codUsuario);
    TdmPrincipal *m_dm;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup;
};

// The process-wide instance (set by the program body, nullptr before).
TdmUsuarios *dmUsuarios();
void defineDmUsuarios(TdmUsuarios *dm);
