/*
 * Rules for the issuer record being edited, worked out on the datasets of a TdmEmitente module
 * rather than on state of their own. Every method reaches that module through dm(), so field
 * changes made here land directly in cdsEmitente. PreencheEmitente turns the current record into a
 * TEmitente, and the duplicate check runs on that object; the remaining checks and the selection
 * are handed to the module.
 */
#include "VEKEmitenteRN.h"

#include "VEKdmEmitente.h"
#include "core/VEKUtils.h"
#include "core/VEKobjEmitente.h"

#include <stdexcept>

using vek::dataset::ConjuntoDados;
using vek::dataset::Estado;

TEmitenteRN::TEmitenteRN(TdmEmitente *dm) : m_dm(dm) {}

TdmEmitente &TEmitenteRN::dm() const
{
    // The module given to the constructor wins; without one, dmEmitente() is asked on each call,
    // so nothing is cached here.
    TdmEmitente *dm = m_dm ? m_dm : dmEmitente();
    if (!dm)
        throw std::logic_error("TEmitenteRN sem o módulo de emitentes.");
    return *dm;
}

bool TEmitenteRN::ConfiguraInscricaoEstadual(int tipoEmitente)
{
    ConjuntoDados &cds = dm().cdsEmitente;
    auto &ie = cds.campo(QStringLiteral("INSC_ESTADUAL"));
    auto &ieMatriz = cds.campo(QStringLiteral("INSC_ESTADUAL_MATRIZ"));
    const bool exige = tipoEmitente == 1 || tipoEmitente == 2;
    ie.obrigatorio = ieMatriz.obrigatorio = exige;
    ie.tag = ieMatriz.tag = exige ? 2 : 0;
    // Both registrations are cleared only when the type really changed: a record read as type 1
    // and now 0 loses them, one read as 0 keeps what it had. A null old type counts as changed.
    if (!exige && cds.emEdicao()) {
        const vek::db::Valor tipoLido = cds.campo(QStringLiteral("COD_TIPO_EMITENTE")).valorAntigo();
        const bool tipoMudou = tipoLido.ehNulo() || tipoLido.inteiro() != tipoEmitente;
        if (tipoMudou) {
            ie.limpa();
            ieMatriz.limpa();
        }
    }
    return exige;
}

QString TEmitenteRN::RetornaCodigoEmitente()
{
    ConjuntoDados &cds = dm().cdsEmitente;
    // In insertion each call asks for a GUID again, and the last one written stays in the record.
    const QString codigo = cds.estado() == Estado::Insercao ? RetornaGUID()
                                                             : cds.valor(QStringLiteral("COD_EMITENTE")).texto();
    if (cds.emEdicao())
        cds.defineValor(QStringLiteral("COD_EMITENTE"), codigo);
    return codigo;
}

std::unique_ptr<TEmitente> TEmitenteRN::PreencheEmitente()
{
    ConjuntoDados &cds = dm().cdsEmitente;
    const auto texto = [&](const char *campo) { return cds.valor(QLatin1StringView(campo)).texto(); };
    auto e = std::make_unique<TEmitente>();
    e->setCodEmitente(RetornaCodigoEmitente());
    const int tipo = int(cds.valor(QStringLiteral("COD_TIPO_EMITENTE")).inteiro());
    e->setTipoEmitente(tipo);
    e->SetDescEmitente(texto("DESC_EMITENTE"));
    // Type 0 carries a fixed department mark instead of the record's CPF_CNPJ.
    e->setCPfCNPJ(tipo == 0 ? TEmitente::SiglaDepartamento : texto("CPF_CNPJ"));
    e->setInscEstadual(texto("INSC_ESTADUAL"));
    e->setEmail(texto("EMAIL"));
    e->setCodUnidAdm(texto("COD_UNID_ADM"));
    e->setDescUnidAdm(texto("DESC_UNID_ADM"));
    e->setSiglaUnidAdm(texto("SIGLA_UNID_ADM"));
    e->setMunicipioUnidAdm(texto("MUNICIPIO_UNID_ADM"));
    e->setAtualizadoOnline(RetornaAtualizadoOnline());
    e->setDescResponsavel(texto("DESC_RESPONSAVEL"));
    e->setCpfResponsavel(texto("CPF_RESPONSAVEL"));
    return e;
}

// Not a pure query: filling the object may write COD_EMITENTE into the record.
bool TEmitenteRN::ValidaDuplicidade() { return dm().VerificaEmitenteDuplicado(*PreencheEmitente()); }

bool TEmitenteRN::EmitenteAtualizadoOnline() { return dm().EmitenteAtualizadoOnline(); }

int TEmitenteRN::RetornaAtualizadoOnline()
{
    return int(dm().cdsEmitente.valor(QStringLiteral("ATUALIZADO_ONLINE")).inteiro());
}

bool TEmitenteRN::EmitenteNaoSelecionado() { return dm().EmitenteDiferenteDoAtual(); }

void TEmitenteRN::SelecionaEmitente()
{
    dm().SelecionaEmitente(dm().cdsSelecionaEmitente.valor(QStringLiteral("COD_EMITENTE")).texto());
}
