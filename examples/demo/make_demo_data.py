#!/usr/bin/env python3
"""Writes the demo catalogue, settings and reference tables into ./Data.

Everything here is made up. Run it from this folder; the generated files are
committed, so nobody needs to run it to use the demo.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "Data")
CRLF = "\r\n"

random.seed(20240614)


def cip_check_digit(digits):
    """The catalogue's CIP check digit: sum of d_k * (k + 1), mod 11, mod 10."""
    total = sum(int(d) * (k + 2) for k, d in enumerate(digits))
    return str(total % 11 % 10)


def make_cip13(serial):
    body = "3400930" + "%05d" % serial
    return body + cip_check_digit(body)


def ean13(body12):
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(body12))
    return body12 + str((10 - total % 10) % 10)


def general_format(value):
    """A real in the shortest general form with a decimal comma (1.5 -> 1,5)."""
    text = "%.15g" % value
    return text.replace(".", ",")


def coefficient(purchase_cents, sale_cents):
    """The coefficient the catalogue check expects: the quotient rounded to two
    decimals (ties to even on the double value), or None when that text would
    not have exactly two decimals."""
    quotient = float("%.15g" % ((sale_cents / 100) / (purchase_cents / 100)))
    rounded = round(quotient * 100)
    if rounded % 10 == 0:
        return None
    return general_format(rounded / 100)


def price(cents):
    return "%d,%02d" % (cents // 100, cents % 100)


# Designation, weight in grams, usual purchase price in cents.
DESIGNATIONS = [
    ("PARACETAMOL 500MG CPR B/16", 60, 110),
    ("PARACETAMOL 1G CPR EFFERV. B/8", 45, 150),
    ("IBUPROFENE 200MG CPR ENROBE B/20", 40, 130),
    ("IBUPROFENE 400MG CAPS MOLLE B/14", 35, 210),
    ("AMOXICILLINE 500MG GELULE B/12", 30, 190),
    ("SERUM PHYSIOLOGIQUE 5ML UNIDOSE X40", 150, 480),
    ("COMPRESSES STERILES 7,5X7,5CM B/10", 80, 160),
    ("BANDE CREPE 10CM X 4M", 60, 140),
    ("SPARADRAP MICROPORE 2,5CM X 9,1M", 25, 170),
    ("GEL HYDROALCOOLIQUE 100ML", 110, 260),
    ("ALCOOL MODIFIE 70% 250ML", 270, 220),
    ("EAU OXYGENEE 10 VOL. 250ML", 265, 200),
    ("THERMOMETRE ELECTRONIQUE FLEXIBLE", 40, 620),
    ("VITAMINE C 500MG CPR A CROQUER B/24", 60, 310),
    ("MAGNESIUM + B6 CPR B/60", 90, 520),
    ("SIROP TOUX SECHE 125ML", 160, 380),
    ("PASTILLES GORGE MIEL CITRON B/24", 50, 270),
    ("CREME HYDRATANTE MAINS 50ML", 60, 390),
    ("BAUME A LEVRES SPF 15 4G", 10, 240),
    ("PANSEMENTS ASSORTIS B/20", 30, 230),
    ("SOLUTION LENTILLES 360ML", 400, 560),
    ("SPRAY NASAL EAU DE MER 100ML", 120, 350),
    ("COLLYRE SERUM UNIDOSE 0,4ML X20", 20, 420),
    ("GANTS NITRILE TAILLE M B/100", 600, 890),
    ("MASQUE CHIRURGICAL TYPE II B/50", 180, 640),
    ("TEST ANTIGENIQUE NASAL (1)", 20, 450),
    ("CREME SOLAIRE SPF 50+ 200ML", 220, 980),
    ("SHAMPOOING ANTIPELLICULAIRE 200ML", 210, 610),
    ("BROSSE A DENTS SOUPLE ADULTE", 20, 170),
    ("TISANE NUIT CALME 20 SACHETS", 35, 290),
    ("ARNICA GEL 45G", 50, 380),
]


def article(serial, designation, weight, base_cents):
    code = make_cip13(serial)
    while True:
        purchase = random.randint(base_cents * 8 // 10, base_cents * 12 // 10)
        sale = int(purchase * random.uniform(1.3, 2.2))
        coeff = coefficient(purchase, sale)
        if coeff is not None and 1 <= float(coeff.replace(",", ".")) <= 3:
            break
    barcodes = [ean13("37%010d" % random.randint(0, 10**10 - 1)) for _ in range(random.choice([0, 1, 1, 1, 2]))]
    stats = [
        ("nb_fact", str(random.randint(0, 900))),
    ]
    year = int(stats[0][1]) // 2
    six = year // 2
    stats += [("depuis_un_an", str(year)), ("depuis_six_mois", str(six)), ("depuis_un_mois", str(six // 6))]
    if serial % 3 != 0:
        stats.append(("en_stock", random.choice(["oui", "non", "non"])))
        stats.append(("date_dernier_scan", "%02d/%02d/2024" % (random.randint(1, 28), random.randint(1, 5))))
    if serial % 5 == 0:
        stats.append(("reaffecte_le", "%02d/%02d/2024" % (random.randint(1, 28), random.randint(1, 5))))
    fields = [
        ("code", code),
        ("designation", designation),
        ("prix_achat", price(purchase)),
        ("prix_vente", price(sale)),
        ("coeff", coeff),
        ("poids", str(weight)),
        ("code_barre", "-".join(barcodes) if barcodes else "-"),
    ]
    lines = ['    <article code="%s">' % code]
    lines += ["      <%s>%s</%s>" % (name, value, name) for name, value in fields]
    lines.append("      <stats>")
    lines += ["        <%s>%s</%s>" % (name, value, name) for name, value in stats]
    lines.append("      </stats>")
    # Most articles were given their CIP13 code after creation.
    if serial % 4 != 1:
        lines.append("      <cip13>%s</cip13>" % code)
    lines.append("    </article>")
    return lines


def write(name, lines):
    with open(os.path.join(DATA, name), "w", encoding="utf-8", newline="") as f:
        f.write(CRLF.join(lines) + CRLF)


def main():
    os.makedirs(DATA, exist_ok=True)
    # The demo answers this machine only: its catalogue takes edits from
    # whoever it answers.
    write("Parametres.ini", ["[general]", "ArticlesServerPort=7000",
                             "; The demo answers this machine only.", "AllowedClients=127.0.0.1"])

    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<catalogue>", "  <articles>"]
    for serial, (designation, weight, base_cents) in enumerate(DESIGNATIONS[:30], start=1):
        assert 6 <= len(designation) <= 53, designation
        assert set(designation) <= set("ABCDEFGHIJKLMNOPQRSTUVWXYZ -.'0123456789%/-+*(),"), designation
        assert "  " not in designation, designation
        lines += article(serial * 37, designation, weight, base_cents)
    lines += ["  </articles>", "</catalogue>"]
    write("Articles.xml", lines)

    write("Pays.db", ["Nom Pays", "FRANCE", "BELGIQUE", "SUISSE", "LUXEMBOURG", "ALLEMAGNE", "ESPAGNE",
                      "ITALIE", "CANADA", "MAROC", "SENEGAL", "COTE D'IVOIRE", "CAMEROUN"])
    write("PaysFCFA.db", ["Nom Pays", "SENEGAL", "COTE D'IVOIRE", "CAMEROUN", "MALI", "BENIN", "GABON",
                          "TCHAD", "NIGER", "TOGO", "BURKINA FASO"])
    write("Psychotropes.db", ["Cip"] + [make_cip13(s) for s in (90001, 90002, 90017, 90023)])
    write("Stupefiants.db", ["Cip"] + [make_cip13(s) for s in (95003, 95011, 95042)])


if __name__ == "__main__":
    main()
