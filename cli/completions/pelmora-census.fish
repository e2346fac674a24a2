# fish completion for pelmora-census
complete -c pelmora-census -f
complete -c pelmora-census -l json -d 'print one JSON object'
complete -c pelmora-census -l csv -d 'print CSV for spreadsheets'
complete -c pelmora-census -s c -l total -d 'add a last line that sums every column'
complete -c pelmora-census -l human-readable -d 'sizes as du -h prints them'
complete -c pelmora-census -l sort -x -a 'size files folders folder account' -d 'order of the lines'
complete -c pelmora-census -l data-dir -x -a '(__fish_complete_directories)' -d 'read this data folder'
complete -c pelmora-census -s q -l quiet -d 'no warnings and no progress'
complete -c pelmora-census -s v -l verbose -d 'print the status line'
complete -c pelmora-census -s h -l help -d 'show the help'
complete -c pelmora-census -l version -d 'show the version'
