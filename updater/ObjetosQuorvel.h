#pragma once
// The records the updater carries from a service answer into the database,
// and the conversions of the answers' texts. Setters that convert throw
// std::runtime_error on a value that does not convert: the answer walk then
// logs it and stops.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace vek::quorvel {

// Update parameters of the program named by its code.
class TParametroAtualizacao {
public:
    int CodAplicativo() const { return m_cod; }
    // 1 "MULVETA", 3 "ROPLI", 21 "VEKOFFLINE"; another code leaves the name.
    void SetCodAplicativo(int codigo);
    QString NomeAplicativo() const { return m_nome; }
    QString VersaoSistema() const { return m_versao; }
    void SetVersaoSistema(const QString &v) { m_versao = v; }

private:
    int m_cod = 0;
    QString m_nome;
    QString m_versao;
};

class TMensagem {
public:
    TMensagem(); // DataInclusao = now
    int CodMensagem = 0;
    QString NomeAplicativo;
    QString VersaoSistema;
    QString TituloMensagem;
    QString Mensagem() const { return m_mensagem; }
    void SetMensagem(const QString &texto); // normalised
    QDateTime DataInclusao;

private:
    QString m_mensagem;
};

class TSembrio {
public:
    QString CodCampoAplicativo() const { return m_codigo; }
    // Read as a decimal number with a comma; a fraction makes the code
    // value × 10 × −1. Kept as its shortest decimal text ("-72,5").
    void SetCodCampoAplicativo(const QString &texto);
    QString DescTituloAjuda() const { return m_titulo; }
    void SetDescTituloAjuda(const QString &texto); // normalised, CR LF removed
    QString DescConteudoAjuda() const { return m_conteudo; }
    void SetDescConteudoAjuda(const QString &texto); // normalised, CR LF removed
    QDateTime DataAlteracao;

private:
    QString m_codigo;
    QString m_titulo;
    QString m_conteudo;
};

struct TIndices {
    QDate DataIndice;
    double ValorIndice = 0;
};

// U+0093 and U+0094 become a straight double quote, U+0096 goes, then
// (help texts) every CR LF goes, then each pair of blanks becomes one blank
// in one pass, so four blanks become two.
QString normalizaTexto(const QString &texto, bool retiraQuebras);

// "yyyy-MM-ddThh:mm:ss..." as the services send it; a longer text is cut.
QDateTime leDataHoraServico(const QString &texto);
QDate leDataServico(const QString &texto);
// A decimal number with a comma as separator ("1,23"); throws otherwise.
double leDecimalVirgula(const QString &texto);
// An integer code text ("12", "-125"); throws for "-72,5" and other texts.
int codigoInteiro(const QString &texto);

} // namespace vek::quorvel
