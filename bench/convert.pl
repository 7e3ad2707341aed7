#!/usr/bin/perl
# What a user might write instead: the same conversion in Perl, with
# buffered input and output.
use strict;
use warnings;

binmode STDIN;
binmode STDOUT;
print STDERR "pointrec (perl): text lines in, point records out\r\n";
print STDERR "Reading standard input; records go to standard output.\r\n";

my $blank = qr/[\t\n\x0b\f\r ]/;
my $count = 0;

sub number {    # (value, position) or () when the number does not read
    my ($text, $position) = @_;
    pos($$text) = $position;
    $$text =~ /\G$blank*(-?)(\d*)(?:\.(\d*))?/gc or return;
    my ($sign, $whole, $fraction) = ($1, $2, defined $3 ? $3 : '');
    my $digits = length($whole) + length($fraction);
    return if $digits == 0 || $digits > 80;
    $whole =~ s/^0+(?=\d)//;
    return if length($whole) > 6;
    my $padded = $fraction . '000000';
    my $value = ($whole eq '' ? 0 : $whole) * 100000 + substr($padded, 0, 5);
    $value += 1 if substr($padded, 5, 1) ge '5';
    $value = -$value if $sign eq '-';
    return if $value < -2147483648 || $value > 2147483647;
    return ($value, pos($$text));
}

sub convert {
    my ($line) = @_;
    $line =~ s/\0.*//s;
    my ($first, $end) = number(\$line, 0) or return;
    return if $end >= length $line;
    my ($second, $end2) = number(\$line, $end + 1) or return;
    return if $end2 >= length $line;
    my $rest = substr($line, $end2 + 1);
    $rest =~ s/^$blank+//;
    return if $rest eq '';
    my $label;
    if ($rest =~ /^"([^"]*)/) {
        $label = $1;
    } else {
        ($label) = $rest =~ /^([^\t\n\x0b\f\r ]*)/;
    }
    print pack('CVl<l<', 2, length($label) + 14, $first, $second), $label, "\0";
    $count++;
}

while (my $line = <STDIN>) {
    chomp $line;
    $line =~ tr/\r//d;
    # Lines longer than 1023 characters are taken in pieces, as pointrec does.
    while (length $line > 1023) {
        convert(substr($line, 0, 1023, ''));
    }
    convert($line);
}
print STDERR "$count records written.\r\n";
