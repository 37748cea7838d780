#pragma once
// TdmDestinatario: the invoice's recipient (NF_DESTINATARIO) copy and
// the candidates of that role; the operations are the copy family's
// (CopiaParteNota.h).
#include "CopiaParteNota.h"

class TdmDestinatario : public TdmCopiaParte {
public:
    explicit TdmDestinatario(TdmPrincipal *dm = nullptr);
    ~TdmDestinatario() override;

    vek::dataset::ConjuntoDados &cdsDestinatario;
    vek::dataset::ConjuntoDados &cdsDestinatarioNF;

    bool EditaDestinatarioNota(const TNotaFiscal &nota, const QString &sq) { return Edita(nota, sq); }
    bool ExcluiDestinatarioNota(const QString &sq) { return Exclui(sq); }
    bool ExisteDestinatarioNota(const QString &sq) { return Existe(sq); }
    void AbreDestinatarios(int ignorado = 0) { AbreCandidatos(ignorado); }
    void AbreDestinatarioNota(const QString &sq, int modo) { AbreCopias(sq, modo); }
    void FiltraDestinatarioNota(const QString &sq) { FiltraCopias(sq); }
    bool InsereDestinatarioNota(const TNotaFiscal &nota, const QString &sq) { return Insere(nota, sq); }
    void InsereDestinatarioInvalido(const QString &numero, const QString &serie, const QString &codEmitente)
    {
        InsereInvalido(numero, serie, codEmitente);
    }
    bool RestauraDestinatarioNota(const LinhasPacote &linhas) { return Restaura(linhas); }
    bool RestauraDestinatarioNota(const QString &arquivoPacote) { return Restaura(arquivoPacote); }
};

// The process-wide instance (set by the program body and by test fixtures).
TdmDestinatario *dmDestinatario();
void defineDmDestinatario(TdmDestinatario *dm);
