#pragma once
// TEmitenteRN: the rules of the emitter windows over TdmEmitente's datasets.
// It holds no state: the windows create one per use.
#include <QString>
#include <memory>

class TdmEmitente;
class TEmitente;

class TEmitenteRN {
public:
    // Null: the process-wide dmEmitente().
    explicit TEmitenteRN(TdmEmitente *dm = nullptr);

    // Marks INSC_ESTADUAL and INSC_ESTADUAL_MATRIZ of cdsEmitente required
    // (tag 2) for types 1 and 2, optional (tag 0) for the others; true when
    // they are required. For the other types they are also cleared, but only
    // when the record is being edited and `tipoEmitente` differs from the
    // type the row was read with (a new row has none): opening a stored
    // emitter for edit keeps its registrations, which the service login of
    // type 4 is made of.
    bool ConfiguraInscricaoEstadual(int tipoEmitente);
    // A new TEmitente from cdsEmitente's record (the code from
    // RetornaCodigoEmitente, "URX" as CPF/CNPJ for type 0; the head-office
    // registration and URXCRC are not copied). EObjetoInvalido from the
    // setters reaches the caller.
    std::unique_ptr<TEmitente> PreencheEmitente();
    // Inserting: a new GUID; otherwise the row's own code. While the record
    // is being edited the code is written into its COD_EMITENTE.
    QString RetornaCodigoEmitente();
    // VerificaEmitenteDuplicado of PreencheEmitente's object.
    bool ValidaDuplicidade();
    bool EmitenteAtualizadoOnline();
    // ATUALIZADO_ONLINE of cdsEmitente's record (null: 0).
    int RetornaAtualizadoOnline();
    // TdmEmitente::EmitenteDiferenteDoAtual.
    bool EmitenteNaoSelecionado();
    // cdsSelecionaEmitente's current COD_EMITENTE becomes the current emitter.
    void SelecionaEmitente();

private:
    TdmEmitente &dm() const;
    TdmEmitente *m_dm;
};
