#pragma once
// TRemetenteDestinatarioTransportadorRN: the rules of the party register over
// the current party row (TdmRemetDestTransp) and its address row
// (TdmLogradouro::cdsLogradouro). Made per action; holds no state of its own.
//
// A save, as the party window runs it:
//
//   TRemetenteDestinatarioTransportadorRN rn;
//   if (!rn.VerificaQuantidadeDigitos() || !rn.ValidaRemetenteDestinatarioTransportador())
//       return;                                  // the record stays in edit
//   rn.GravaRemetenteDestinatarioTransportador([&] { post and apply the party });
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TdmLogradouro;
class TdmRemetDestTransp;

class TRemetenteDestinatarioTransportadorRN {
public:
    // Null: the process's instances (dmRemetDestTransp(), dmLogradouro()).
    explicit TRemetenteDestinatarioTransportadorRN(TdmRemetDestTransp *partes = nullptr,
                                                   TdmLogradouro *logradouro = nullptr);

    // The five identification texts, as offered and stored.
    static const QStringList &TiposIdentificacao();

    // What an identification asks of the window and of the row.
    struct Identificacao {
        int tamanhoCpfCnpj;         // characters the CPF/CNPJ edit takes
        bool inscricaoObrigatoria;  // the registration is required (and its edit enabled)
        bool quatorzeDigitos;       // a CPF/CNPJ must have exactly 14 digits
        bool limpaCpfLongo;         // a CPF/CNPJ longer than 11 characters is emptied
    };
    // Nothing for a text that is not one of the five.
    static std::optional<Identificacao> RegrasIdentificacao(const QString &identificacao);
    // Applies the identification to the current party row (in edit): the
    // registration's required flag; an optional registration is set to
    // null; "PESSOA FÍSICA" empties a CPF/CNPJ longer than 11 characters.
    // Another text changes nothing and gives nothing.
    std::optional<Identificacao> AplicaIdentificacao(const QString &identificacao);

    // Cancels the address edit, then the party edit.
    void CancelaEdicao();
    // Deletes the current party's address (its emitter and code).
    bool ExcluiLogradouro();
    // Deletes the current party and its address together: both go or, when
    // either delete fails (logged), neither. The result is the address
    // delete's.
    bool ExcluiRemetenteDestinatarioTransportador();
    // When the current party is in the database, applies the address's
    // pending changes (errors reach the caller) and cancels any edit left.
    void GravaLogradouro();
    // After the party row was appended: a new code (a GUID), the current
    // emitter, and a new address row owned by the same code and emitter.
    void PreparaInclusao();

    // Required fields of the party, then of the address: the first empty one
    // gets the focus and raises ECampoObrigatorio. True when all are filled.
    bool ValidaCamposObrigatorios();
    // CPF (up to 11 characters) or CNPJ (more) check digits.
    bool ValidaCPFCNPJ();
    // An empty e-mail passes.
    bool VerificaEmail();
    // The fourteen-digit rule of the row's own identification: a company
    // identification needs exactly 14 digits, else the error "O campo
    // CPF/CNPJ deve possuir 14 dígitos." with the focus on CPF_CNPJ and false.
    bool VerificaQuantidadeDigitos();
    // The party rules in order, each failure shown in its message: owner and
    // address owner set, required fields (raised), duplicate warning (the
    // save goes on), CPF/CNPJ filled and valid, e-mail, CEP of 8 characters,
    // registration valid when the address is in the home state. True when
    // the party may be saved.
    bool ValidaRemetenteDestinatarioTransportador();
    bool ExisteRemetenteDestinatarioTransportador();
    // Another party with the row's kind, CPF/CNPJ and registration; false
    // outside insert and edit, and on any error.
    bool VerificaDuplicidade();

    // Saves the party and its address as one unit of work: `gravaParte`
    // posts and applies the party row (the register window's own save), then
    // the address is applied; a party whose address is then not in the
    // database (removed meanwhile by another terminal) is refused with
    // vek::dataset::Erro. When anything fails the unit is rolled back,
    // so no party is left without its address (nor an address without its
    // party), both rows are back in edit with what the user typed, and the
    // error reaches the caller.
    void GravaRemetenteDestinatarioTransportador(const std::function<void()> &gravaParte);

private:
    TdmRemetDestTransp &partes() const;
    TdmLogradouro &logradouro() const;
    TdmRemetDestTransp *m_partes;
    TdmLogradouro *m_logradouro;
};
