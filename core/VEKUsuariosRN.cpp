/*
 * Validates a user row before it is saved or deleted, and changes or resets passwords. The row
 * checks take no arguments: they read the current row of cdsUsuarios, so the caller must have the
 * right row selected, and they show an error box on failure. Password operations take a code or
 * login instead and scramble typed text before handing it on. The helpers turn null fields into -1
 * or "" for those checks.
 */
#include "VEKUsuariosRN.h"
#include "ExigeModulo.h"
#include "HashSenha.h"
#include "URXFWUtils.h"
#include "VEKUtils.h"
#include "VEKdmUsuarios.h"
#include "platform/dialogs/Dialogos.h"
#include <stdexcept>

using namespace vek;

const QStringList &PerguntasSeguranca01()
{
    // A reset identifies a question by its position, so reordering or inserting entries would
    // change which question an already used index stands for.
    static const QStringList l{QStringLiteral("QUAL O SEU ANIMAL PREFERIDO?"),
                               QStringLiteral("NOME DO SEU ANIMAL DE ESTIMAÇÃO?"),
                               QStringLiteral("QUAL O SEU ALIMENTO PREFERIDO?"),
                               QStringLiteral("QUAL O NOME DE SOLTEIRA DA SUA MÃE?")};
    return l;
}

const QStringList &PerguntasSeguranca02()
{
    static const QStringList l{QStringLiteral("QUAL A COR PREFERIDA DO SEU PAI?"),
                               QStringLiteral("QUAL O SEU ATOR/ATRIZ PREFERIDO?"),
                               QStringLiteral("QUAL O SEU BRINQUEDO PREFERIDO?"),
                               QStringLiteral("QUAL O Nº DO SEU PRIMEIRO TELEFONE?")};
    return l;
}

TUsuariosRN::TUsuariosRN(TdmUsuarios *dm) : m_dm(exigeModulo(dm ? dm : dmUsuarios(), "dmUsuarios")) {}

namespace {
void erro(const QString &texto) { dialogs::MessageDlg(texto, dialogs::Tipo::Erro, dialogs::Ok); }
int codigoAtual(const TdmUsuarios &dm)
{
    const db::Valor v = dm.cdsUsuarios.valor(QStringLiteral("COD_USUARIO"));
    // A row without a code yields -1. This code tells the data module which row is being edited in
    // the administrator, CPF and login queries.
    return v.ehNulo() ? -1 : int(v.inteiro());
}
QString textoAtual(const TdmUsuarios &dm, const QString &campo)
{
    const db::Valor v = dm.cdsUsuarios.valor(campo);
    return v.ehNulo() ? QString() : v.texto();
}
} // namespace

void TUsuariosRN::GeraCodigoUsuario()
{
    m_dm.cdsUsuarios.defineValor(QStringLiteral("COD_USUARIO"), m_dm.ProximoCodigoUsuario());
}

bool TUsuariosRN::PerfilValido()
{
    const db::Valor perfil = m_dm.cdsUsuarios.valor(QStringLiteral("COD_PERFIL"));
    // An administrator row passes without a query. A null profile is handled like any other
    // non-administrator and needs someone else to hold the role.
    if (!perfil.ehNulo() && perfil.inteiro() == 1)
        return true;
    return ExisteOutroAdministrador();
}

bool TUsuariosRN::ExisteOutroAdministrador() { return m_dm.ExisteOutroAdministrador(codigoAtual(m_dm)); }

bool TUsuariosRN::CpfDisponivel()
{
    return m_dm.CpfDisponivel(TURXUtils::SomenteNumeros(textoAtual(m_dm, QStringLiteral("CPF"))), codigoAtual(m_dm));
}

bool TUsuariosRN::LoginDisponivel()
{
    return m_dm.LoginDisponivel(codigoAtual(m_dm), textoAtual(m_dm, QStringLiteral("LOGIN")));
}

bool TUsuariosRN::ValidaEmailUsuario() { return ValidaEmail(textoAtual(m_dm, QStringLiteral("EMAIL"))); }

bool TUsuariosRN::UsuarioLogadoTemPrivilegio() { return m_dm.UsuarioLogadoTemPrivilegio(); }

// Stops at the first failed check, so the user sees one message at a time.
bool TUsuariosRN::ValidaUsuario()
{
    // The code must be in the row first, because the checks below pass it to their queries. If one
    // fails, the row stays in insert state and the next try asks for a code again.
    if (m_dm.cdsUsuarios.estado() == dataset::Estado::Insercao)
        GeraCodigoUsuario();
    if (!PerfilValido()) {
        erro(QStringLiteral("Não é possível incluir ou alterar um usuário sem que haja um usuário com perfil "
                            "ADMINISTRADOR."));
        return false;
    }
    if (!CpfDisponivel()) {
        erro(QStringLiteral("CPF já cadastrado!"));
        return false;
    }
    const QString cpf = TURXUtils::SomenteNumeros(textoAtual(m_dm, QStringLiteral("CPF")));
    // Runs after the duplicate check, so a CPF that is both taken and invalid is reported as
    // taken. Once refused, an empty value gets the required-field message with the field's label.
    if (!TURXUtils::ValidaCPF(cpf)) {
        if (cpf.isEmpty())
            erro(QStringLiteral("Campo ( ") + m_dm.cdsUsuarios.campo(QStringLiteral("CPF")).rotulo +
                 QStringLiteral(") de preenchimento obrigatório!"));
        else
            erro(QStringLiteral("O CPF digitado não é um CPF válido!"));
        return false;
    }
    if (!LoginDisponivel()) {
        erro(QStringLiteral("Já existe um usuário cadastrado com este LOGIN!"));
        return false;
    }
    // The e-mail is optional: empty or blank text skips the format check.
    if (!textoAtual(m_dm, QStringLiteral("EMAIL")).trimmed().isEmpty() && !ValidaEmailUsuario()) {
        erro(QStringLiteral("O e-mail digitado não é válido!"));
        return false;
    }
    return true;
}

bool TUsuariosRN::PodeExcluir()
{
    if (!m_dm.ExisteOutroUsuarioLogado()) {
        erro(QStringLiteral("Não é possível excluir o usuário selecionado."));
        return false;
    }
    // Unlike PerfilValido, the row's own profile does not count here, since the row is about to
    // disappear.
    if (!ExisteOutroAdministrador()) {
        erro(QStringLiteral("Não é possível excluir este usuário, pois não existe outro \"ADMINISTRADOR\" "
                            "cadastrado."));
        return false;
    }
    return true;
}

bool TUsuariosRN::AlteraSenha(int codUsuario, const QString &novaSenha)
{
    // The hash is made from the scrambled text because the login also looks the user up with
    // scrambled text; hashing the typed password directly would lock the user out. An empty result
    // throws before anything is written.
    const QString embaralhada = EmbaralhaTexto(novaSenha);
    if (embaralhada.isEmpty())
        throw std::runtime_error("FALHA AO ALTERAR SENHA!");
    TUsuario u;
    u.setCodUsuario(codUsuario);
    u.setSenha(senha::gera(embaralhada));
    return m_dm.AlteraSenha(u);
}

TUsuariosRN::Redefinicao TUsuariosRN::RedefineSenhaPorRespostas(const QString &login, int pergunta01,
                                                                const QString &resposta01, int pergunta02,
                                                                const QString &resposta02)
{
    Redefinicao r;
    // The limit is tested before the answers are compared, so even correct answers do not get
    // through once it is reached.
    if (m_dm.TentativasResposta(login) >= TdmUsuarios::LimiteTentativas) {
        r.resultado = ResultadoRespostas::Bloqueada;
        return r;
    }
    int codigo = -1;
    if (!m_dm.ValidaRespostas(login, pergunta01, pergunta02, EmbaralhaTexto(resposta01), EmbaralhaTexto(resposta02),
                              codigo)) {
        // Counted under the login as typed. The result returned next is still the struct's
        // default, Incorreta, with an empty novaSenha.
        m_dm.RegistraTentativaErrada(login);
        return r;
    }
    // ValidaRespostas fills codigo through its last argument, so it is used only after that call
    // returns true.
    r.novaSenha = m_dm.RedefineSenha(codigo);
    r.resultado = ResultadoRespostas::Redefinida;
    return r;
}

QString TUsuariosRN::RedefineSenhaUsuario(int codUsuario) { return m_dm.RedefineSenha(codUsuario); }

QString TUsuariosRN::RetornaNomeUsuarioSelecionado()
{
    // Reads the password window's dataset, not the cdsUsuarios row that the save checks use.
    const db::Valor v = m_dm.cdsAlteraSenha.valor(QStringLiteral("DESC_USUARIO"));
    return v.ehNulo() ? QString() : v.texto().toUpper();
}
