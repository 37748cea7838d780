/*
 * Creates the data modules one after another, publishes them through their process-wide accessors
 * and finally connects the areas to one another. Later modules borrow datasets and accessors of
 * earlier ones, so the order of creation is part of the contract. desliga takes it all down, both
 * from the destructor and when the constructor finds a connection missing: hooks first, then for
 * each published module the accessor before the object.
 */
#include "ModulosPrograma.h"
#include "invoices/RecalculosAtualizacao.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmEmitente.h"
#include "registers/VEKdmLogradouro.h"
#include "registers/VEKdmProdutos.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include "registers/VEKdmStatus.h"
#include "registers/VEKdmTipoContratado.h"
#include "registers/VEKdmTipoNotaFiscal.h"
#include "invoices/VEKDatamoduleEmissaoNota.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmRequerente.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "invoices/VEKdmTransportador.h"
#include "invoices/VEKDataModuleRelatorios.h"
#include "LigacoesPrograma.h"
#include "invoices/ui/VEKVisualizacaoRelatorio.h"
#include "exchange/VEKdmGeraXMLNotaFiscal.h"

// Held by pointer so that desliga can free each module at a chosen moment, between the clearing of
// two accessors, instead of leaving it to the order of the members.
struct ModulosPrograma::Modulos {
    std::unique_ptr<TModulosTabelas> tabelas;
    std::unique_ptr<TdmLogradouro> logradouro;
    std::unique_ptr<TdmRemetDestTransp> remetDestTransp;
    std::unique_ptr<TdmProdutos> produtos;
    std::unique_ptr<TdmEmitente> emitente;
    std::unique_ptr<TdmSequenciaNumerica> sequencia;
    std::unique_ptr<TdmRequerente> requerente;
    std::unique_ptr<TdmItensNota> itens;
    std::unique_ptr<TdmNotaFiscal> notas;
    std::unique_ptr<TdmRemetente> remetente;
    std::unique_ptr<TdmDestinatario> destinatario;
    std::unique_ptr<TdmEmissaoNota> emissao;
    std::unique_ptr<TdmTransportador> transportador;
    std::unique_ptr<TdmRelatorios> relatorios;
    std::unique_ptr<TdmGeraXMLNotaFiscal> geraXMLNotaFiscal;
};

ModulosPrograma::ModulosPrograma(TdmPrincipal &dm) : m(std::make_unique<Modulos>())
{
    // Comes first because the constructor reads dmTipoContratado(), dmTipoNotaFiscal() and
    // dmStatus() further down and sets none of them itself.
    m->tabelas = std::make_unique<TModulosTabelas>(&dm);
    m->logradouro = std::make_unique<TdmLogradouro>(&dm);
    defineDmLogradouro(m->logradouro.get());
    m->remetDestTransp = std::make_unique<TdmRemetDestTransp>(&dm, dmTipoContratado());
    defineDmRemetDestTransp(m->remetDestTransp.get());
    m->produtos = std::make_unique<TdmProdutos>(&dm);
    defineDmProdutos(m->produtos.get());
    m->emitente = std::make_unique<TdmEmitente>(&dm);
    defineDmEmitente(m->emitente.get());

    m->sequencia = std::make_unique<TdmSequenciaNumerica>(&dm);
    defineDmSequenciaNumerica(m->sequencia.get());
    // Borrows the address of a dataset owned by another module, so that module must exist by now
    // and must outlive the applicant module. The invoice module below borrows the status dataset
    // in the same way.
    m->requerente = std::make_unique<TdmRequerente>(&dm, &dmTipoNotaFiscal()->cdsTipo_Nota_Fiscal);
    defineDmRequerente(m->requerente.get());
    m->itens = std::make_unique<TdmItensNota>(&dm);
    defineDmItensNota(m->itens.get());
    m->notas = std::make_unique<TdmNotaFiscal>(&dm, &dmStatus()->cdsStatus);
    defineDmNotaFiscal(m->notas.get());
    m->remetente = std::make_unique<TdmRemetente>(&dm);
    defineDmRemetente(m->remetente.get());
    m->destinatario = std::make_unique<TdmDestinatario>(&dm);
    defineDmDestinatario(m->destinatario.get());
    m->emissao = std::make_unique<TdmEmissaoNota>(&dm);
    defineDmEmissaoNota(m->emissao.get());
    m->transportador = std::make_unique<TdmTransportador>(&dm);
    defineDmTransportador(m->transportador.get());
    // A range the office cancels moves the invoices of its numbers too.
    ligaSequenciaNumerica(*m->sequencia, *m->notas);
    // Needs the three stores it is given, and must come before ligacoesAreas() below, which copies
    // the installed recalculations and would otherwise be refused as incomplete.
    ligaRecalculosAtualizacao(*m->sequencia, *m->notas, *m->itens);
    m->relatorios = std::make_unique<TdmRelatorios>(&dm);
    // Done before the next line publishes the module, so whoever reaches it through its accessor
    // finds the viewer already installed.
    instalaVisualizacao(*m->relatorios);
    defineDmRelatorios(m->relatorios.get());
    m->geraXMLNotaFiscal = std::make_unique<TdmGeraXMLNotaFiscal>(&dm);
    defineDmGeraXMLNotaFiscal(m->geraXMLNotaFiscal.get());
    // What the areas ask of one another, complete or not at all.
    try {
        // Last, once every accessor is set: the connections look the modules up through them when
        // they are called.
        instalaLigacoes(ligacoesAreas());
    } catch (...) {
        // Unwinding would free `m` on its own, but the process-wide accessors would go on pointing
        // at the freed modules; desliga sets them to null first.
        desliga(); // no destructor runs after a throwing constructor
        throw;
    }
}

// Defined here, where Modulos is a complete type, because the unique_ptr needs that to delete it.
ModulosPrograma::~ModulosPrograma() { desliga(); }

// Each step sets something to null or empties a pointer, so the same sequence serves a complete
// set and one whose connections were refused.
void ModulosPrograma::desliga()
{
    // The hooks go before any module, so that no area can start a call into a store that is about
    // to be freed.
    removeLigacoesAreas();
    defineDmRelatorios(nullptr);
    // The recalculations were tied to the number, invoice and item stores, so they are withdrawn
    // while all three still exist.
    desligaRecalculosAtualizacao();
    m->relatorios.reset();
    defineDmGeraXMLNotaFiscal(nullptr);
    m->geraXMLNotaFiscal.reset();
    defineDmTransportador(nullptr);
    m->transportador.reset();
    defineDmEmissaoNota(nullptr);
    m->emissao.reset();
    defineDmDestinatario(nullptr);
    m->destinatario.reset();
    defineDmRemetente(nullptr);
    m->remetente.reset();
    // Cleared before the module is freed, here as in the other pairs: code that runs during the
    // destruction and asks the accessor gets null, not an object half gone.
    defineDmNotaFiscal(nullptr);
    m->notas.reset();
    defineDmItensNota(nullptr);
    m->itens.reset();
    defineDmRequerente(nullptr);
    m->requerente.reset();
    defineDmSequenciaNumerica(nullptr);
    m->sequencia.reset();
    defineDmEmitente(nullptr);
    m->emitente.reset();
    defineDmProdutos(nullptr);
    m->produtos.reset();
    defineDmRemetDestTransp(nullptr);
    m->remetDestTransp.reset();
    defineDmLogradouro(nullptr);
    m->logradouro.reset();
    // Goes last, as it came first, after the modules that borrowed datasets at their construction.
    // This constructor set no accessor for it, so there is none to clear.
    m->tabelas.reset();
}
