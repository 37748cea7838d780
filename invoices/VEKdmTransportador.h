#pragma once
// TdmTransportador: the invoice's carrier (NF_TRANSPORTADOR, with the vehicle) copy and
// the candidates of that role; the operations are the copy family's
// (CopiaParteNota.h).
#include "CopiaParteNota.h"

class TdmTransportador : public TdmCopiaParte {
public:
    explicit TdmTransportador(TdmPrincipal *dm = nullptr);
    ~TdmTransportador() override;

    vek::dataset::ConjuntoDados &cdsTransportador;
    vek::dataset::ConjuntoDados &cdsTransportadorNF;

    bool EditaTransportadorNota(const TNotaFiscal &nota, const QString &sq) { return Edita(nota, sq); }
    bool ExcluiTransportadorNota(const QString &sq) { return Exclui(sq); }
    bool ExisteTransportadorNota(const QString &sq) { return Existe(sq); }
    void AbreTransportadores(int ignorado = 0) { AbreCandidatos(ignorado); }
    void AbreTransportadorNota(const QString &sq, int modo) { AbreCopias(sq, modo); }
    void FiltraTransportadorNota(const QString &sq) { FiltraCopias(sq); }
    bool InsereTransportadorNota(const TNotaFiscal &nota, const QString &sq) { return Insere(nota, sq); }
    void InsereTransportadorInvalido(const QString &numero, const QString &serie, const QString &codEmitente)
    {
        InsereInvalido(numero, serie, codEmitente);
    }
    bool RestauraTransportadorNota(const LinhasPacote &linhas) { return Restaura(linhas); }
    bool RestauraTransportadorNota(const QString &arquivoPacote) { return Restaura(arquivoPacote); }
};

// The process-wide instance (set by the program body and by test fixtures).
TdmTransportador *dmTransportador();
void defineDmTransportador(TdmTransportador *dm);
