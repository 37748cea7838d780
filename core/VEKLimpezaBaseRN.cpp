/*
 * Archives and deletes old invoices, one at a time, in a single walk over a list read from the
 * database beforehand. For each invoice the status decides whether it needs an archive; the name,
 * the writers' results and the checks on the written files then decide whether it may be deleted.
 * Two sets carry state through the walk: the name parts already taken and the paths already
 * written, the first seeded from today's folders. The writers and the deletion are installed
 * functions, which must be in place before a run for it to archive or delete. Failures are counted
 * by reason, and the closing message is built from those counts.
 */
#include "VEKLimpezaBaseRN.h"
#include "ExigeModulo.h"
#include "Relogio.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"
#include "log/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

namespace {
// Its three functions are empty until DefineArquivamentoNotas is called, so Executa tests each one
// before calling it.
ArquivamentoNotas g_arquivamento;

bool arquiva(const NotaLimpeza &nota) { return nota.status == 5 || nota.status == 6; }

// A piece of an archive name: letters, digits and "-" only, so that "_"
// separates the pieces and no piece reaches outside the folder.
QString pecaNome(const QString &texto)
{
    // Replacement is one for one, so different numbers can end up equal: "12/3" and "12-3" both
    // become "12-3". Names must therefore be compared after this conversion, not before.
    QString peca = texto.trimmed();
    for (QChar &c : peca)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-'))
            c = u'-';
    return peca;
}

// The files of today's archive folders before this run, and the invoice
// parts their names carry.
struct ArquivosExistentes {
    QSet<QString> caminhos;
    QSet<QString> partes;

    // Called once per folder into the same sets, so a part found in either folder counts as taken
    // for both files of an invoice.
    void le(const QString &pasta, const QRegularExpression &nome)
    {
        const QDir dir(pasta);
        // Hidden and system files are included because they occupy a name just as visible ones do.
        for (const QString &arquivo : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            // Stored absolute and cleaned, the same form escritoAgora builds, since the sets
            // compare plain text.
            caminhos.insert(QDir::cleanPath(dir.absoluteFilePath(arquivo)));
            if (const auto m = nome.match(arquivo); m.hasMatch())
                partes.insert(m.captured(1));
        }
    }
};

// With number 100, emitter 7 and series 1, a free and unshared number gives "100". Otherwise the
// result is "100_7_1", and if that is taken "100_7_1_2", then "100_7_1_3". The loop ends because
// the set of used names is finite.
QString nomeLivre(const NotaLimpeza &nota, bool numeroRepetido, const QSet<QString> &usados)
{
    const QString numero = pecaNome(nota.numero);
    if (!numeroRepetido && !usados.contains(numero))
        return numero;
    const QString completo = numero + u'_' + pecaNome(nota.codEmitente) + u'_' + pecaNome(nota.serie);
    QString nome = completo;
    for (int i = 2; usados.contains(nome); ++i)
        nome = completo + u'_' + QString::number(i);
    return nome;
}

// A file a writer reports: written in this run, for this invoice alone, in
// the folder, not empty.
bool escritoAgora(const QString &arquivo, const QString &pasta, const QSet<QString> &existentes,
                  const QSet<QString> &escritos)
{
    if (arquivo.isEmpty())
        return false;
    const QFileInfo f(arquivo);
    const QString caminho = QDir::cleanPath(f.absoluteFilePath());
    // The file must lie directly in the folder, not in a subfolder. A file that existed before the
    // run is refused even if the writer has just replaced it, because its path is in the earlier
    // listing.
    return f.isFile() && f.size() > 0 && QDir::cleanPath(f.absolutePath()) == QDir::cleanPath(QDir(pasta).absolutePath()) &&
           !existentes.contains(caminho) && !escritos.contains(caminho);
}

// Why a file could not be written into the folder, naming only a folder that
// exists.
QString motivoSemArquivo(const QString &pasta)
{
    const QFileInfo info(pasta);
    if (!info.isDir()) {
        QString acima = QDir::cleanPath(info.absoluteFilePath());
        // Climbs to the nearest folder that exists, so the message shows where creation stopped.
        while (!QFileInfo(acima).isDir()) {
            const QString pai = QFileInfo(acima).absolutePath();
            // The parent of a root is the root itself; without this exit a missing drive would
            // keep the loop running forever.
            if (pai == acima)
                break;
            acima = pai;
        }
        return QStringLiteral("a pasta de arquivamento não pôde ser criada em ") + QDir::toNativeSeparators(acima);
    }
    const QString nome = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.isWritable())
        return QStringLiteral("a pasta ") + nome + QStringLiteral(" não permite gravação");
    const QStorageInfo disco(pasta);
    // Less than 1 MiB (1,048,576 bytes) counts as full. If the volume cannot be queried, the
    // general reason below is given instead.
    if (disco.isValid() && disco.bytesAvailable() < 1024 * 1024)
        return QStringLiteral("não há espaço livre no disco da pasta ") + nome;
    return QStringLiteral("os arquivos não puderam ser gerados (o motivo de cada nota está no log do sistema)");
}
} // namespace

void DefineArquivamentoNotas(ArquivamentoNotas arquivamento) { g_arquivamento = std::move(arquivamento); }
const ArquivamentoNotas &arquivamentoNotas() { return g_arquivamento; }

TLimpezaBaseRN::TLimpezaBaseRN(TdmPrincipal *dm) : m_dm(dm) {}

TdmPrincipal &TLimpezaBaseRN::dm() const { return vek::exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

QList<NotaLimpeza> TLimpezaBaseRN::NotasAntigas(const QDate &hoje)
{
    QList<NotaLimpeza> notas;
    // The order by date and number also decides who gets a name first when invoices compete. Rows
    // without an issue date never satisfy the comparison and are not returned.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT NF.SQ_NOTA_FISCAL, NF.NUMERO_NOTA, NF.SERIE_NOTA, NF.COD_EMITENTE, "
                                             "NF.COD_STATUS FROM NOTA_FISCAL NF WHERE NF.DATA_EMISSAO <= :LIMITE "
                                             "ORDER BY NF.DATA_EMISSAO, NF.NUMERO_NOTA"));
    // An invoice exactly 90 days old is included; one of 89 days is not.
    q.define(QStringLiteral("LIMITE"), hoje.addDays(-kDiasRetencao));
    q.executa();
    while (q.proxima()) {
        NotaLimpeza n;
        n.sqNotaFiscal = q.valor(0).texto();
        n.numero = q.valor(1).texto();
        n.serie = q.valor(2).texto();
        n.codEmitente = q.valor(3).texto();
        // A null status becomes 0, which falls in the group deleted without archive.
        n.status = q.valor(4).ehNulo() ? 0 : int(q.valor(4).inteiro());
        notas.append(n);
    }
    return notas;
}

TLimpezaBaseRN::Resultado TLimpezaBaseRN::Executa(const std::function<void(int, int)> &progresso)
{
    Resultado r;
    // The whole list is in memory before the first deletion, so the walk does not depend on a
    // query over rows that are being removed.
    const QList<NotaLimpeza> notas = NotasAntigas(vek::hoje());
    r.total = notas.size();
    r.pastaPDF = RetornaDiretorioArquivamento(true, 0, vek::hoje());
    r.pastaXML = RetornaDiretorioArquivamento(true, 1, vek::hoje());
    const ArquivamentoNotas &a = g_arquivamento;

    // Invoices that share a number (other emitters, other series) get names
    // of their own, and so does one whose number an earlier run of today
    // already left in the folders: no archive ever takes another's place.
    QHash<QString, int> porNumero;
    // Counts only invoices that will be archived, by their converted number; a draft with the same
    // number does not force a longer name.
    for (const NotaLimpeza &nota : notas)
        if (arquiva(nota))
            ++porNumero[pecaNome(nota.numero)];
    ArquivosExistentes existentes;
    existentes.le(r.pastaPDF, QRegularExpression(QStringLiteral("^VEK_(.+)\\.pdf$")));
    // The greedy group gives back only the last underscore and the 17 digits, so underscores
    // inside the part survive: a file for "100_7_1" yields "100_7_1" again.
    existentes.le(r.pastaXML, QRegularExpression(QStringLiteral("^VEK(.+)_\\d{17}\\.xml$")));
    QSet<QString> usados = existentes.partes;
    QSet<QString> escritos;

    int feitas = 0;
    // A copy, because the archive name is set on it before the writers receive it.
    for (NotaLimpeza nota : notas) {
        bool exclui = nota.status != 2 && nota.status != 3;
        if (arquiva(nota)) {
            nota.nomeArquivo = nomeLivre(nota, porNumero.value(pecaNome(nota.numero)) > 1, usados);
            // Reserved before writing, so the name stays taken for this run even if the archive
            // fails.
            usados.insert(nota.nomeArquivo);
            QStringList deste; // the files written for this invoice
            QString pastaFalha;
            // The XML comes first and the PDF is attempted only once the XML has passed the check.
            // A writer that is not installed gives an empty path, which counts as a failure.
            const QString xml = a.geraXML ? a.geraXML(nota, r.pastaXML) : QString();
            if (escritoAgora(xml, r.pastaXML, existentes.caminhos, escritos)) {
                deste << QDir::cleanPath(QFileInfo(xml).absoluteFilePath());
                const QString pdf = a.geraPDF ? a.geraPDF(nota, r.pastaPDF) : QString();
                if (escritoAgora(pdf, r.pastaPDF, existentes.caminhos, escritos))
                    deste << QDir::cleanPath(QFileInfo(pdf).absoluteFilePath());
                else
                    pastaFalha = r.pastaPDF;
            } else {
                pastaFalha = r.pastaXML;
            }
            for (const QString &arquivo : std::as_const(deste))
                escritos.insert(arquivo);
            if (pastaFalha.isEmpty()) {
                ++r.arquivadas;
            } else {
                exclui = false;
                // The invoice stays whole in the base: a lone half of its
                // archive would only stand in the way of the next run.
                for (const QString &arquivo : std::as_const(deste))
                    QFile::remove(arquivo);
                const QString motivo = motivoSemArquivo(pastaFalha);
                ++r.semArquivo;
                // Each failed invoice adds to exactly one reason, so the reason counts sum to
                // semArquivo.
                ++r.motivos[motivo];
                vek::log::info(QStringLiteral("Nota %1 série %2 mantida na base: arquivo XML ou PDF não gerado (%3).")
                                   .arg(nota.numero, nota.serie, motivo));
            }
        }
        // Exactly one of the two counters rises per invoice, so after a full walk excluidas plus
        // mantidas equals total. An archived invoice whose deletion returns false counts in both
        // arquivadas and mantidas, and its files stay in the folders.
        if (exclui && a.excluiNota && a.excluiNota(nota))
            ++r.excluidas;
        else
            ++r.mantidas;
        if (progresso)
            progresso(++feitas, r.total);
    }
    return r;
}

QString TLimpezaBaseRN::MensagemConclusao(const Resultado &r)
{
    const QString quebra = QStringLiteral("\n\r");
    const QString reiniciar = QStringLiteral("Para concluir todo o processo, gentileza reiniciar o aplicativo. ");
    // Only missing archives change the message; invoices kept because they await transmission do
    // not.
    if (r.semArquivo == 0)
        return QStringLiteral("LIMPEZA DE BASE CONCLUÍDA COM SUCESSO") + quebra + reiniciar;
    auto notas = [](int n) {
        return n == 1 ? QStringLiteral("1 nota fiscal") : QString::number(n) + QStringLiteral(" notas fiscais");
    };
    QString texto = QStringLiteral("LIMPEZA DE BASE CONCLUÍDA COM PENDÊNCIAS") + quebra + notas(r.semArquivo) +
                    (r.semArquivo == 1 ? QStringLiteral(" transmitida foi mantida") : QStringLiteral(" transmitidas foram mantidas")) +
                    QStringLiteral(" na base porque seus arquivos XML e PDF não puderam ser gravados:");
    // QMap iterates in key order, so the reasons appear sorted by text, each with its own count.
    for (auto m = r.motivos.cbegin(); m != r.motivos.cend(); ++m)
        texto += quebra + QStringLiteral("- ") + notas(m.value()) + QStringLiteral(": ") + m.key();
    // The text breaks off at "excluí-" so that the pronoun can agree with the count: "la." for one
    // invoice, "las." for several.
    return texto + quebra + QStringLiteral("Corrija o problema e repita a limpeza de base para excluí-") +
           (r.semArquivo == 1 ? QStringLiteral("la.") : QStringLiteral("las.")) + quebra + reiniciar;
}
