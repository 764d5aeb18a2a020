# What a configure of vorelan-server must make for the service to start, by
# what is missing in its data directory, whatever the history of that
# directory (a first installation, a reinstallation after a purge that kept
# the backups, an operator's own files). Sourced by the postinst; a file or a
# link already there, even a broken one, is never replaced.

# Prints one step a line, for the data directory $1:
#   settings   no Data/Parametres.ini: link it to the settings in /etc
#   catalogue  no Data/Articles.xml: write an empty catalogue (--init)
vorelan_first_install_steps() {
  data="$1/Data"
  if [ ! -e "$data/Parametres.ini" ] && [ ! -L "$data/Parametres.ini" ]; then
    echo settings
  fi
  if [ ! -e "$data/Articles.xml" ] && [ ! -L "$data/Articles.xml" ]; then
    echo catalogue
  fi
}
