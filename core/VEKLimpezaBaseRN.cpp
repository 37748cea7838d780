#include "VEKLimpezaBaseRN.h"
#include "ExigeModulo.h"
#include "Relogio.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"
#include "log/Log.h"

#include <QFileInfo>

namespace {
ArquivamentoNotas g_arquivamento;

bool escrito(const QString &arquivo)
{
    const QFileInfo f(arquivo);
    return !arquivo.isEmpty() && f.isFile() && f.size() > 0;
}
} // namespace

void DefineArquivamentoNotas(ArquivamentoNotas arquivamento) { g_arquivamento = std::move(arquivamento); }
const ArquivamentoNotas &arquivamentoNotas() { return g_arquivamento; }

TLimpezaBaseRN::TLimpezaBaseRN(TdmPrincipal *dm) : m_dm(dm) {}

TdmPrincipal &TLimpezaBaseRN::dm() const { return vek::exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

QList<NotaLimpeza> TLimpezaBaseRN::NotasAntigas(const QDate &hoje)
{
    QList<NotaLimpeza> notas;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT NF.SQ_NOTA_FISCAL, NF.NUMERO_NOTA, NF.SERIE_NOTA, NF.COD_EMITENTE, "
                                             "NF.COD_STATUS FROM NOTA_FISCAL NF WHERE NF.DATA_EMISSAO <= :LIMITE "
                                             "ORDER BY NF.DATA_EMISSAO, NF.NUMERO_NOTA"));
    q.define(QStringLiteral("LIMITE"), hoje.addDays(-kDiasRetencao));
    q.executa();
    while (q.proxima()) {
        NotaLimpeza n;
        n.sqNotaFiscal = q.valor(0).texto();
        n.numero = q.valor(1).texto();
        n.serie = q.valor(2).texto();
        n.codEmitente = q.valor(3).texto();
        n.status = q.valor(4).ehNulo() ? 0 : int(q.valor(4).inteiro());
        notas.append(n);
    }
    return notas;
}

TLimpezaBaseRN::Resultado TLimpezaBaseRN::Executa(const std::function<void(int, int)> &progresso)
{
    Resultado r;
    const QList<NotaLimpeza> notas = NotasAntigas(vek::hoje());
    r.total = notas.size();
    r.pastaPDF = RetornaDiretorioArquivamento(true, 0, vek::hoje());
    r.pastaXML = RetornaDiretorioArquivamento(true, 1, vek::hoje());
    const ArquivamentoNotas &a = g_arquivamento;
    int feitas = 0;
    for (const NotaLimpeza &nota : notas) {
        bool exclui = nota.status != 2 && nota.status != 3;
        if (nota.status == 5 || nota.status == 6) {
            const QString xml = a.geraXML ? a.geraXML(nota, r.pastaXML) : QString();
            const QString pdf = a.geraPDF ? a.geraPDF(nota, r.pastaPDF) : QString();
            if (escrito(xml) && escrito(pdf)) {
                ++r.arquivadas;
            } else {
                exclui = false;
                vek::log::info(QStringLiteral("Nota %1 série %2 mantida na base: arquivo XML ou PDF não gerado.")
                                   .arg(nota.numero, nota.serie));
            }
        }
        if (exclui && a.excluiNota && a.excluiNota(nota))
            ++r.excluidas;
        else
            ++r.mantidas;
        if (progresso)
            progresso(++feitas, r.total);
    }
    return r;
}
