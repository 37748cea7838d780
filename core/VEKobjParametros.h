#pragma once
// The program's settings in one snapshot: machine-local ones from the INI and
// database-wide ones from PARAMETROS. Changes reach the INI and the table only
// through TdmParamentros::GravaParametros.
#include <QString>

class TParametros {
public:
#define VEK_PARAMETRO(nome)                                        \
    QString nome() const { return m_##nome; }                      \
    void Set##nome(const QString &valor) { m_##nome = valor; }     \
                                                                   \
private:                                                           \
    QString m_##nome;                                              \
                                                                   \
public:
    VEK_PARAMETRO(DiretorioBackup)
    VEK_PARAMETRO(IntervaloBackup)
    VEK_PARAMETRO(Versao)
    VEK_PARAMETRO(QuandoRealizarBackup)
    VEK_PARAMETRO(CaminhoBanco)
    VEK_PARAMETRO(RealizarBackupAutomatico)
    VEK_PARAMETRO(Porta)
    VEK_PARAMETRO(UltimoBackup)
    VEK_PARAMETRO(IpServidor)
    VEK_PARAMETRO(CaminhoCORVIX)
    VEK_PARAMETRO(SolicitarLoginLocal)
    VEK_PARAMETRO(PrimeiraConfiguracao)
    VEK_PARAMETRO(VersaoSistemaNoOnline)
    VEK_PARAMETRO(URXCRC)
    VEK_PARAMETRO(PrimeiroBackup)
#undef VEK_PARAMETRO

    // The property a PARAMETROS row feeds (exact, case-sensitive name), or
    // nullptr for rows that have none ("VersaoAnterior", "UltimoBackup"...).
    void (TParametros::*setterDaLinha(const QString &campo) const)(const QString &);
};
