#pragma once
// TdmRemetente: the invoice's sender (NF_REMETENTE) copy and
// the candidates of that role; the operations are the copy family's
// (CopiaParteNota.h).
#include "CopiaParteNota.h"

class TdmRemetente : public TdmCopiaParte {
public:
    explicit TdmRemetente(TdmPrincipal *dm = nullptr);
    ~TdmRemetente() override;

    vek::dataset::ConjuntoDados &cdsRemetente;   // candidates
    vek::dataset::ConjuntoDados &cdsRemetenteNF; // copies

    bool EditaRemetenteNota(const TNotaFiscal &nota, const QString &sq) { return Edita(nota, sq); }
    bool ExcluiRemetenteNota(const QString &sq) { return Exclui(sq); }
    bool ExisteRemetenteNota(const QString &sq) { return Existe(sq); }
    void AbreRemetentes(int ignorado = 0) { AbreCandidatos(ignorado); }
    void AbreRemetenteNota(const QString &sq, int modo) { AbreCopias(sq, modo); }
    void FiltraRemetenteNota(const QString &sq) { FiltraCopias(sq); }
    bool InsereRemetenteNota(const TNotaFiscal &nota, const QString &sq) { return Insere(nota, sq); }
    void InsereRemetenteInvalido(const QString &numero, const QString &serie, const QString &codEmitente)
    {
        InsereInvalido(numero, serie, codEmitente);
    }
    bool RestauraRemetenteNota(const LinhasPacote &linhas) { return Restaura(linhas); }
    bool RestauraRemetenteNota(const QString &arquivoPacote) { return Restaura(arquivoPacote); }
};

// The process-wide instance (set by the program body and by test fixtures).
TdmRemetente *dmRemetente();
void defineDmRemetente(TdmRemetente *dm);
