#include "LigacoesPrincipal.h"
#include "VEKDataModuleRelatorios.h"
#include "VEKdmNotaFiscal.h"
#include "VEKdmSequenciaNumerica.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKPrincipalRN.h"
#include "registers/VEKdmEmitente.h"

QString GeraPDFArquivamento(const NotaLimpeza &nota, const QString &pasta, TdmRelatorios *relatorios)
{
    TdmRelatorios *r = relatorios ? relatorios : dmRelatorios();
    if (!r)
        return QString();
    // By its key: the clean-up walks every emitter's invoices, and another
    // emitter or series may use the same number.
    QString arquivo;
    if (r->CarregaNotaImpressaoChave(nota.sqNotaFiscal)) {
        // No status popup per invoice: the clean-up shows its own progress,
        // and a window made, shown and freed for every archived invoice
        // costs more than the page it announces.
        struct Arquivamento {
            TdmRelatorios &r;
            std::function<void(const QString &)> status = r.Status();
            ~Arquivamento()
            {
                r.NomeNotaPDF.clear();
                r.DefineStatus(std::move(status));
            }
        } arquivamento{*r};
        r->DefineStatus({});
        r->TipoVia = -1;
        r->PastaArquivoPDF = pasta;
        r->NomeNotaPDF = nota.nomeArquivo;
        if (r->ExecutaRelatorio(QStringLiteral("rptNotaFiscal")))
            arquivo = r->ArquivoPDF();
    }
    return arquivo;
}

ConsultasPrincipal ConsultasRegrasPrincipal()
{
    ConsultasPrincipal c;
    c.existemEmitentes = [] { return dmEmitente() && dmEmitente()->ContaEmitentes() > 0; };
    c.nomeEmitente = [](const QString &codigo) {
        return dmEmitente() ? dmEmitente()->ObtemNomeEmitente(codigo) : QString();
    };
    c.existemNotasPendentes = [](int modo) { return dmNotaFiscal() && dmNotaFiscal()->ExistemNotasPendentes(modo); };
    c.integridadeBase = [] {
        if (dmNotaFiscal())
            dmNotaFiscal()->CorrigeNotasIncompletas();
    };
    c.existeNumeroLivre = [] {
        return dmSequenciaNumerica() &&
               dmSequenciaNumerica()->VerificaExistencia(0, QString(), QString(), QString());
    };
    return c;
}

ArquivamentoNotas ArquivamentoRegrasPrincipal()
{
    ArquivamentoNotas a;
    a.geraPDF = [](const NotaLimpeza &nota, const QString &pasta) { return GeraPDFArquivamento(nota, pasta); };
    a.excluiNota = [](const NotaLimpeza &nota) {
        TdmPrincipal *dm = dmPrincipal();
        if (!dm || !dmNotaFiscal())
            return false;
        // The number goes with the invoice: the store takes the invoice's own
        // emitter and series, whoever is current.
        dmNotaFiscal()->ExcluiNotaCompleta(nota.sqNotaFiscal);
        ConsultaPrincipal q(*dm, QStringLiteral("SELECT COUNT(*) FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ"));
        q.define(QStringLiteral("SQ"), nota.sqNotaFiscal);
        q.executa();
        return q.proxima() && q.valor(0).inteiro() == 0;
    };
    return a;
}

void LigaRegrasPrincipal()
{
    DefineConsultasPrincipal(ConsultasRegrasPrincipal());
    ArquivamentoNotas a = ArquivamentoRegrasPrincipal();
    a.geraXML = arquivamentoNotas().geraXML; // another area's
    DefineArquivamentoNotas(std::move(a));
}
