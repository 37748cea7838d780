#pragma once
// The required-field check of the data modules: the first field marked
// required that holds nothing gets the focus and ends the save with its
// message. The fields come as a list, in field order, so that any source of
// fields (a dataset's field catalogue, a form) can feed the check.
#include "platform/db/Valor.h"
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

struct CampoObrigatorio {
    QString nome;              // field name
    QString rotulo;            // display label; empty: the field name is shown
    bool obrigatorio = false;  // the field's required flag
    vek::db::Valor valor;      // current value
    std::function<void()> focaliza; // gives the field's control the focus (optional)

    QString rotuloExibido() const { return rotulo.isEmpty() ? nome : rotulo; }
};

// A required field without a value. what() and mensagem() carry the text
// the caller shows.
class ECampoObrigatorio : public std::runtime_error {
public:
    ECampoObrigatorio(const QString &campo, const QString &mensagem);
    QString campo() const { return m_campo; }
    QString mensagem() const { return m_mensagem; }

private:
    QString m_campo;
    QString m_mensagem;
};

// Empty: null, or only blanks and control characters once trimmed.
bool valorVazio(const vek::db::Valor &valor);

// The first required field that is empty, or nullptr when none is.
const CampoObrigatorio *primeiroCampoVazio(const QList<CampoObrigatorio> &campos);
