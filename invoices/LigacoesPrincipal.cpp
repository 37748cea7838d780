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
    TdmPrincipal *dm = dmPrincipal();
    if (!r || !dm)
        return QString();
    // The report reads invoices under the current emitter; the clean-up
    // walks every emitter's.
    const QString anterior = dm->CodEmitenteAtual();
    dm->SetCodEmitenteAtual(nota.codEmitente);
    QString arquivo;
    if (r->CarregaNotaImpressao(nota.numero, nota.serie)) {
        r->TipoVia = -1;
        r->PastaArquivoPDF = pasta;
        if (r->ExecutaRelatorio(QStringLiteral("rptNotaFiscal")))
            arquivo = r->ArquivoPDF();
    }
    dm->SetCodEmitenteAtual(anterior);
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
