/*
 * Keeps the ticks of the export list and turns the ticked invoices into XML files. A tick is a
 * row's SQ_NOTA_FISCAL in a set held by the data module, so ticking by range or in bulk means
 * building a new set and handing it over whole. Range selection checks the typed numbers against
 * the first and last listed ones, then finds both ends by binary search, which needs the list in
 * NUMERO_NOTA order. Export walks the list, writes one ticked invoice at a time and sorts the
 * outcome into files and failures for the final message.
 */
#include "VEKExportacaoNotas.h"
#include "VEKGeraXMLNotaFiscal.h"
#include "VEKdmGeraXMLNotaFiscal.h"
#include "core/VEKUtils.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/db/CacheConsultas.h"
#include <QCoreApplication>
#include <QDir>

using namespace vek;
using dataset::ConjuntoDados;

namespace {

const QString kNumero = QStringLiteral("NUMERO_NOTA");
const QString kChave = QStringLiteral("SQ_NOTA_FISCAL");

// Text that does not parse as a number gives 0, so primeiraDesde tests for null before it calls
// this.
qint64 numeroEm(const ConjuntoDados &lista, int posicao)
{
    return lista.valorEm(posicao, lista.campo(kNumero)).texto().trimmed().toLongLong();
}

// The key of a visible row: known without reading the row.
QString chaveEm(const ConjuntoDados &lista, int posicao)
{
    return lista.valorEm(posicao, lista.campo(kChave)).texto();
}

// The first visible row whose number is `n` or above (above `n` when
// `acima`); the list being in number order, so are all after it. A row
// whose invoice left the base after the list was read (another terminal's
// clean-up) has no number: the next row that has one stands for it.
int primeiraDesde(const ConjuntoDados &lista, qint64 n, bool acima)
{
    const dataset::Campo &numero = lista.campo(kNumero);
    int de = 0, ate = lista.quantidade();
    // For numbers 10, 20, 30, 40 and n = 20 with acima false, meio goes 2, 1, 0: 30 and 20 pull
    // ate down to 1, 10 pushes de up to 1, and row 1 is the answer. When even the last row's
    // number is too low, the result is quantidade(), one past the end.
    while (de < ate) {
        const int meio = de + (ate - de) / 2;
        int j = meio;
        while (j < ate && lista.valorEm(j, numero).ehNulo())
            ++j;
        // A low number at j rules out j and the rows without number skipped before it, hence j +
        // 1. Otherwise ate drops to meio and not to j, so the interval shrinks even when no row
        // from meio on has a number.
        if (j < ate && (acima ? numeroEm(lista, j) <= n : numeroEm(lista, j) < n))
            de = j + 1;
        else
            ate = meio;
    }
    return de;
}

QString formata(qint64 n) { return FormataMascara(6, QString::number(n)); }

} // namespace

bool TExportacaoNotasRN::Selecionada(const TdmNotaFiscal &notas, int posicao)
{
    const ConjuntoDados &lista = notas.cdsNotaFiscalExportarXML;
    // The bounds are tested first: a position of -1 or past the end counts as not ticked and no
    // key is fetched for it.
    return posicao >= 0 && posicao < lista.quantidade() && notas.NotaExportarMarcada(chaveEm(lista, posicao));
}

void TExportacaoNotasRN::DefineSelecao(TdmNotaFiscal &notas, bool selecionada)
{
    notas.MarcaNotaExportar(notas.cdsNotaFiscalExportarXML.posicao(), selecionada);
}

void TExportacaoNotasRN::AlternaSelecao(TdmNotaFiscal &notas)
{
    const int p = notas.cdsNotaFiscalExportarXML.posicao();
    if (p >= 0)
        notas.MarcaNotaExportar(p, !Selecionada(notas, p));
}

void TExportacaoNotasRN::MarcaTodas(TdmNotaFiscal &notas, bool selecionada)
{
    const ConjuntoDados &lista = notas.cdsNotaFiscalExportarXML;
    // Stays empty when clearing, so the one assignment below serves both cases.
    QSet<QString> chaves;
    if (selecionada) {
        chaves.reserve(lista.quantidade());
        for (int i = 0; i < lista.quantidade(); ++i)
            chaves.insert(chaveEm(lista, i));
    }
    notas.DefineNotasExportarMarcadas(std::move(chaves));
}

qint64 TExportacaoNotasRN::PrimeiroNumero(const ConjuntoDados &lista)
{
    return lista.vazio() ? 0 : numeroEm(lista, 0);
}

qint64 TExportacaoNotasRN::UltimoNumero(const ConjuntoDados &lista)
{
    return lista.vazio() ? 0 : numeroEm(lista, lista.quantidade() - 1);
}

TExportacaoNotasRN::VerificacaoGrupo TExportacaoNotasRN::VerificaGrupo(qint64 inicio, qint64 fim, qint64 primeiro,
                                                                       qint64 ultimo)
{
    // Each end is checked on its own, so both can fail at once: with 100 to 200 listed, a range of
    // 250 to 50 gives two messages and the focus stays on medtFim, set last.
    VerificacaoGrupo v;
    if (inicio < primeiro) {
        v.mensagens << QStringLiteral("Número inicial da nota para o filtro deverá ser maior ou igual à ")
                + formata(primeiro) + u'.';
        v.foco = QStringLiteral("medtInicio");
    } else if (inicio > ultimo) {
        v.mensagens << QStringLiteral("Número inicial da nota para o filtro deverá ser menor ou igual à ")
                + formata(ultimo) + u'.';
        v.foco = QStringLiteral("medtInicio");
    }
    if (fim < primeiro) {
        v.mensagens << QStringLiteral("Número final da nota para o filtro deverá ser maior ou igual à ")
                + formata(primeiro) + u'.';
        v.foco = QStringLiteral("medtFim");
    } else if (fim > ultimo) {
        v.mensagens << QStringLiteral("Número final da nota para o filtro deverá ser menor ou igual à ")
                + formata(ultimo) + u'.';
        v.foco = QStringLiteral("medtFim");
    }
    return v;
}

TExportacaoNotasRN::VerificacaoGrupo TExportacaoNotasRN::SelecionaGrupo(TdmNotaFiscal &notas, qint64 inicio, qint64 fim)
{
    ConjuntoDados &lista = notas.cdsNotaFiscalExportarXML;
    if (lista.vazio())
        return {};
    // The rows looked at come a page at a time through one statement,
    // prepared once for the search.
    db::CacheConsultas preparadas(lista.provedor().conexao());
    const VerificacaoGrupo v = VerificaGrupo(inicio, fim, PrimeiroNumero(lista), UltimoNumero(lista));
    QSet<QString> chaves;
    // A range that fails the checks leaves the set empty, so the earlier ticks go away all the
    // same.
    if (v.valido()) {
        // The rows to tick run from de up to, but not including, ate. With 10, 20, 30, 40 listed,
        // the range 20 to 30 gives de = 1 and ate = 3: rows 1 and 2.
        const int de = primeiraDesde(lista, inicio, false);
        const int ate = primeiraDesde(lista, fim, true);
        for (int i = de; i < ate; ++i)
            chaves.insert(chaveEm(lista, i));
    }
    notas.DefineNotasExportarMarcadas(std::move(chaves));
    lista.primeiro();
    return v;
}

qint64 TExportacaoNotasRN::LeNumeroFaixa(const QString &texto)
{
    // "012.345.6__" becomes "0123456" and reads as 123456.
    QString t = texto;
    t.remove(u'.');
    t.remove(u' ');
    t.remove(u'_');
    return t.toLongLong();
}

TExportacaoNotasRN::ResultadoExportacao TExportacaoNotasRN::Exporta(TdmNotaFiscal &notas, TdmGeraXMLNotaFiscal &dm,
                                                                    TGeraXMLNotaFiscal &gerador, const QString &pasta)
{
    ResultadoExportacao r;
    const ConjuntoDados &lista = notas.cdsNotaFiscalExportarXML;
    for (int i = 0; i < lista.quantidade(); ++i) {
        if (!Selecionada(notas, i))
            continue;
        const QString numero = lista.valorEm(i, lista.campo(kNumero)).texto();
        // Declared inside the loop on purpose of the test below: an empty name is what marks a
        // failure, and one left over from the previous invoice would hide it.
        QString arquivo;
        // An invoice that throws is logged and the loop goes on with the next. The folder is made
        // here, so a run with nothing ticked creates none.
        try {
            dm.AbreNotaFiscal(numero);
            QDir().mkpath(pasta);
            gerador.GeraXMLNota(true, pasta, arquivo);
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{C2E8A4D1-7B39-4F06-9A5E-3D81F6B0C274}", e);
        }
        if (arquivo.isEmpty())
            r.falhas << numero;
        else
            r.arquivos << arquivo;
        // Counts invoices handled, not rows passed: events run after the 100th, the 200th and so
        // on, which keeps the windows painting in a long export.
        if ((r.arquivos.size() + r.falhas.size()) % 100 == 0)
            QCoreApplication::processEvents();
    }
    r.arquivos.sort();
    return r;
}

QString TExportacaoNotasRN::MensagemResultado(const ResultadoExportacao &r)
{
    // Stays empty when nothing was written and nothing failed; with both, the failures follow the
    // files after a blank line.
    QString m;
    if (!r.arquivos.isEmpty())
        m = QStringLiteral("Os seguites arquivos abaixos foram exportados com sucesso.\n\rSegue relação de arquivos e "
                           "seus respectivos caminhos:\n\r")
            + r.arquivos.join(QStringLiteral("\n\r"));
    if (!r.falhas.isEmpty()) {
        if (!m.isEmpty())
            m += QStringLiteral("\n\r\n\r");
        m += QStringLiteral("As notas abaixo não puderam ser exportadas (o motivo está no log do sistema):\n\r")
            + r.falhas.join(QStringLiteral("\n\r"));
    }
    return m;
}
