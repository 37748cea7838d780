/*
 * Builds the reference-table modules as members of one private struct and publishes their
 * addresses as the process-wide instances. The constructor first creates the whole struct, giving
 * each module the same main data module, and only then registers them; the destructor unregisters
 * them before the struct goes away. The registered pointers own nothing, so they are good only
 * while this object lives, and only one such object should be alive at a time.
 */
#include "VEKModulosTabelas.h"
#include "VEKdmAliquota.h"
#include "VEKdmBaseCalcRedProd.h"
#include "VEKdmCFOP.h"
#include "VEKdmCidade.h"
#include "VEKdmCredPresProd.h"
#include "VEKdmGruposProdutos.h"
#include "VEKdmMunicipio.h"
#include "VEKdmPais.h"
#include "VEKdmPerfil.h"
#include "VEKdmSituacaoTributaria.h"
#include "VEKdmStatus.h"
#include "VEKdmTipoCirculacao.h"
#include "VEKdmTipoContratado.h"
#include "VEKdmTipoCreditoPresumido.h"
#include "VEKdmTipoEmitente.h"
#include "VEKdmTipoNaturezaOperacao.h"
#include "VEKdmTipoNotaFiscal.h"
#include "VEKdmUF.h"
#include "VEKdmUnidadeMedida.h"

// A new module needs a member here, an entry in the constructor's list and a line in define(); the
// position of the member, not of the entry, sets when it is created.
struct TModulosTabelas::Modulos {
    // Members are created in this order and destroyed in reverse.
    TdmTipoNotaFiscal tipoNotaFiscal;
    TdmUnidadeMedida unidadeMedida;
    TdmStatus status;
    TdmMunicipio municipio;
    TdmPais pais;
    TdmUF uf;
    TdmCidade cidade;
    TdmTipoContratado tipoContratado;
    TdmPerfil perfil;
    TdmCFOP cfop;
    TdmSituacaoTributaria situacaoTributaria;
    TdmAliquota aliquota;
    TdmBaseCalcRedProd baseCalcRedProd;
    TdmGruposProdutos gruposProdutos;
    TdmCredPresProd credPresProd;
    TdmTipoNaturezaOperacao tipoNaturezaOperacao;
    TdmTipoCirculacao tipoCirculacao;
    TdmTipoEmitente tipoEmitente;
    TdmTipoCreditoPresumido tipoCreditoPresumido;

    explicit Modulos(TdmPrincipal *dm)
        : tipoNotaFiscal(dm), unidadeMedida(dm), status(dm), municipio(dm), pais(dm), uf(dm), cidade(dm),
          tipoContratado(dm), perfil(dm), cfop(dm), situacaoTributaria(dm), aliquota(dm), baseCalcRedProd(dm),
          gruposProdutos(dm), credPresProd(dm), tipoNaturezaOperacao(dm), tipoCirculacao(dm), tipoEmitente(dm),
          tipoCreditoPresumido(dm)
    {
    }

    // One routine serves both directions, so a module that is published is also cleared. With
    // false each instance becomes null, as dmAliquota() then shows.
    void define(bool ativos)
    {
        defineDmTipoNotaFiscal(ativos ? &tipoNotaFiscal : nullptr);
        defineDmUnidadeMedida(ativos ? &unidadeMedida : nullptr);
        defineDmStatus(ativos ? &status : nullptr);
        defineDmMunicipio(ativos ? &municipio : nullptr);
        defineDmPais(ativos ? &pais : nullptr);
        defineDmUF(ativos ? &uf : nullptr);
        defineDmCidade(ativos ? &cidade : nullptr);
        defineDmTipoContratado(ativos ? &tipoContratado : nullptr);
        defineDmPerfil(ativos ? &perfil : nullptr);
        defineDmCFOP(ativos ? &cfop : nullptr);
        defineDmSituacaoTributaria(ativos ? &situacaoTributaria : nullptr);
        defineDmAliquota(ativos ? &aliquota : nullptr);
        defineDmBaseCalcRedProd(ativos ? &baseCalcRedProd : nullptr);
        defineDmGruposProdutos(ativos ? &gruposProdutos : nullptr);
        defineDmCredPresProd(ativos ? &credPresProd : nullptr);
        defineDmTipoNaturezaOperacao(ativos ? &tipoNaturezaOperacao : nullptr);
        defineDmTipoCirculacao(ativos ? &tipoCirculacao : nullptr);
        defineDmTipoEmitente(ativos ? &tipoEmitente : nullptr);
        defineDmTipoCreditoPresumido(ativos ? &tipoCreditoPresumido : nullptr);
    }
};

TModulosTabelas::TModulosTabelas(TdmPrincipal *dm) : m(std::make_unique<Modulos>(dm)) { m->define(true); }

// The clearing must happen in the destructor's body: m is destroyed after it, and the instances
// would otherwise point at destroyed modules in the meantime.
TModulosTabelas::~TModulosTabelas() { m->define(false); }
