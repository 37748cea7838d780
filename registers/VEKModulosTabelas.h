#pragma once
// Every module over the reference tables, created together in the start-up's
// order and each made the process-wide instance (dmAliquota(), dmUF()...);
// destroyed in reverse order, clearing the instances. The program body keeps
// one for the whole run; tests keep one per fixture.
#include <memory>

class TdmPrincipal;
class TdmTipoNotaFiscal;
class TdmUnidadeMedida;
class TdmStatus;
class TdmMunicipio;
class TdmPais;
class TdmUF;
class TdmCidade;
class TdmTipoContratado;
class TdmPerfil;
class TdmCFOP;
class TdmSituacaoTributaria;
class TdmAliquota;
class TdmBaseCalcRedProd;
class TdmGruposProdutos;
class TdmCredPresProd;
class TdmTipoNaturezaOperacao;
class TdmTipoCirculacao;
class TdmTipoEmitente;
class TdmTipoCreditoPresumido;

class TModulosTabelas {
public:
    // Null dm: the process's main data module at each use.
    explicit TModulosTabelas(TdmPrincipal *dm = nullptr);
    ~TModulosTabelas();
    TModulosTabelas(const TModulosTabelas &) = delete;
    TModulosTabelas &operator=(const TModulosTabelas &) = delete;

private:
    struct Modulos;
    std::unique_ptr<Modulos> m;
};
